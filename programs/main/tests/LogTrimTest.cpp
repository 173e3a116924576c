/*
 * Checks log trimming at two levels: TrimmedLog on text in memory, then TrimLogFiles on real files
 * in temp folders. The texts are built from kMaxLogLines, so the cases follow that limit if it
 * changes. TrimmedLog returns an empty optional for a log that needs no change, and the file cases
 * check the matching behaviour on disk.
 */
#include "LogTrim.h"

#include "Platform/LogAppend.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using MainProgram::kMaxLogLines;
using MainProgram::TrimmedLog;

std::string NumberedLines(size_t first, size_t count, const char* end) {
    std::string text;
    for (size_t n = first; n < first + count; ++n) text += "line " + std::to_string(n) + end;
    return text;
}

TEST(TrimmedLogTest, KeepsTheLastLinesEndedWithCrLf) {
    const std::optional<std::string> trimmed = TrimmedLog(NumberedLines(0, kMaxLogLines + 1, "\r\n"));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(*trimmed, NumberedLines(1, kMaxLogLines, "\r\n"));
}

TEST(TrimmedLogTest, LeavesALogThatNeedsNothing) {
    EXPECT_FALSE(TrimmedLog(""));
    EXPECT_FALSE(TrimmedLog(NumberedLines(0, kMaxLogLines, "\r\n")));
}

TEST(TrimmedLogTest, GivesEveryLineACrLf) {
    // A lone LF, a lone CR and a CR LF pair each end one line, and the unended "d" gains an
    // ending.
    EXPECT_EQ(TrimmedLog("a\nb\rc\r\nd"), std::optional<std::string>("a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(TrimmedLog("a\n\nb\n"), std::optional<std::string>("a\r\n\r\nb\r\n"));
}

TEST(TrimLogFilesTest, TrimsOnlyTheLogsThatNeedIt) {
    CoreTest::TempFolder folder;
    CoreTest::WriteFile(folder / "long.log", NumberedLines(0, kMaxLogLines + 3, "\n"));
    CoreTest::WriteFile(folder / "short.log", "kept\r\n");
    CoreTest::WriteFile(folder / "notes.txt", "a\nb\n");
    ::chmod((folder / "short.log").c_str(), 0640);
    // Replacing the file by a new one would change its inode number even if the text stayed the
    // same.
    struct stat before {};
    ::stat((folder / "short.log").c_str(), &before);

    MainProgram::TrimLogFiles(folder.Path());

    EXPECT_EQ(CoreTest::ReadFile(folder / "long.log"), NumberedLines(3, kMaxLogLines, "\r\n"));
    struct stat after {};
    ::stat((folder / "short.log").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a log that needs no change is not rewritten";
    EXPECT_EQ(CoreTest::ReadFile(folder / "notes.txt"), "a\nb\n");
}

TEST(TrimLogFilesTest, LeavesLinksAndSubFoldersAlone) {
    CoreTest::TempFolder folder;
    CoreTest::TempFolder elsewhere;
    CoreTest::WriteFile(elsewhere / "target", "a\nb\n");
    ::symlink((elsewhere / "target").c_str(), (folder / "link.log").c_str());
    ::mkdir((folder / "old").c_str(), 0700);
    CoreTest::WriteFile(folder / "old/inner.log", "a\n");

    MainProgram::TrimLogFiles(folder.Path() + "/");

    EXPECT_EQ(CoreTest::ReadFile(elsewhere / "target"), "a\nb\n");
    EXPECT_EQ(CoreTest::ReadFile(folder / "old/inner.log"), "a\n");
}

}  // namespace
