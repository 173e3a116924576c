/*
 * Checks appending to and rewriting a log on real files in a temporary folder, from one process
 * and from several at once, and how a text is made fit for a log line. A rewrite hands the old
 * content to a callback and stores what that returns. The concurrent test forks its writers and
 * judges them by exit status and by the file they leave, because a failed expectation inside a
 * child would not reach the parent. A last test covers the program's arguments.
 */
#include "Platform/LogAppend.h"
#include "Platform/ProcessArguments.h"

#include "TempFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

using Core::Platform::AppendToLog;
using Core::Platform::RewriteLog;

TEST(LogAppendTest, AppendsAndCreates) {
    CoreTest::TempFolder folder;
    const std::string path = folder / "a.log";
    EXPECT_TRUE(AppendToLog(path, "one\r\n"));
    EXPECT_TRUE(AppendToLog(path, "two\r\n"));
    EXPECT_EQ(CoreTest::ReadFile(path), "one\r\ntwo\r\n");
    // A missing file is created, a missing folder is not: the append reports failure instead.
    EXPECT_FALSE(AppendToLog(folder / "missing/a.log", "x\r\n"));
}

TEST(LogAppendTest, RewriteReplacesContentAndKeepsMode) {
    CoreTest::TempFolder folder;
    const std::string path = folder / "a.log";
    ASSERT_TRUE(AppendToLog(path, "1\r\n2\r\n3\r\n"));
    ::chmod(path.c_str(), 0600);
    // "1\r\n" is three bytes, so substr(3) drops exactly the first line.
    EXPECT_TRUE(RewriteLog(path, [](const std::string& old) { return old.substr(3); }));
    EXPECT_EQ(CoreTest::ReadFile(path), "2\r\n3\r\n");
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask strips the file type bits. A rewrite that put a new file with default permissions
    // in place of the old one would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Rewriting a log that does not exist counts as success.
    EXPECT_TRUE(RewriteLog(folder / "none.log", [](const std::string& old) { return old; }));
}

// A text for a log line keeps to its line and reads back byte for byte:
// control characters as C escapes, the backslash doubled, the rest (TAB and
// UTF-8 too) as it is; a huge text cut first.
TEST(LogAppendTest, TextForLogEscapesWhatWouldBreakOrDriveALine) {
    using Core::Platform::TextForLog;
    // The text with a NUL is given its length, 8, because a plain literal would end at the NUL.
    // The UTF-8 literals are split before the "e", which would otherwise be read as one more hex
    // digit of \x9f.
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"plain /a b.txt", "plain /a b.txt"},
        {"line\nfeed.txt", "line\\nfeed.txt"},
        {"cr\rhere\r\n", "cr\\rhere\\r\\n"},
        {"tab\there", "tab\there"},
        {"esc\x1b[1mbold\x7f", "esc\\x1b[1mbold\\x7f"},
        {std::string("nul\0one\x01", 8), "nul\\x00one\\x01"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextForLog(c.text), c.logged) << c.logged;

    // "\nrest" adds 5 bytes to the limit of 4096, which makes the 4101 in the note: the size of
    // the whole text, not of the part cut off. The line feed lies past the cut and so leaves no
    // escape.
    const std::string huge = std::string(Core::Platform::kLoggedTextLimit, 'a') + "\nrest";
    EXPECT_EQ(TextForLog(huge), std::string(Core::Platform::kLoggedTextLimit, 'a') + " ... (4101 bytes)");
    // CutForLog limits the length but escapes nothing.
    EXPECT_EQ(Core::Platform::CutForLog("line\nfeed"), "line\nfeed");
}

// Two writer processes append thousands of numbered lines while a third
// rewrites the log again and again; every line must arrive exactly once and
// whole.
TEST(LogAppendTest, LinesOfConcurrentWritersSurviveRewrites) {
    CoreTest::TempFolder folder;
    const std::string path = folder / "shared.log";
    constexpr int kLines = 3000;
    // The child leaves through _exit, so it neither runs the parent's cleanup, which includes the
    // shared temporary folder, nor flushes copied output buffers. A failed append becomes exit
    // code 2, which the parent sees as a nonzero status.
    auto writer = [&](char tag) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i) {
                const std::string line = std::string(1, tag).append(std::to_string(i)).append(40, tag).append("\r\n");
                if (!AppendToLog(path, line)) ::_exit(2);
            }
            ::_exit(0);
        }
        return pid;
    };
    const pid_t first = writer('a');
    const pid_t second = writer('b');
    const pid_t rewriter = ::fork();
    if (rewriter == 0) {
        // Runs until both writers are done: the parent kills it then.
        for (;;) {
            // The content goes back unchanged, so a line that is missing at the end was lost
            // between reading and writing.
            RewriteLog(path, [](const std::string& old) { return old; });
            ::usleep(1000);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_EQ(status, 0);
    ::kill(rewriter, SIGKILL);
    ::waitpid(rewriter, &status, 0);

    std::map<std::string, int> seen;
    std::istringstream text(CoreTest::ReadFile(path));
    std::string line;
    int mixed = 0;
    while (std::getline(text, line)) {
        // A whole line is the tag, the number, 40 tags and "\r". For number 17 that is 44
        // characters: the search starts at 44 - 41 = 3, the first of the 40 tags, and must stop at
        // 43, the "\r". In a line shorter than 41 the subtraction wraps, nothing is found, and the
        // line counts as mixed.
        if (line.size() < 2 || line.back() != '\r' || line.find_first_not_of(line[0], line.size() - 41) != line.size() - 1)
            ++mixed;
        ++seen[line];
    }
    EXPECT_EQ(mixed, 0);
    // 6000 different lines prove that none is lost; the counts below prove that none was written
    // twice.
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * kLines));
    for (const auto& [text, count] : seen) EXPECT_EQ(count, 1) << text;
}

TEST(ProcessArgumentsTest, StartsWithTheProgram) {
    const auto& arguments = Core::Platform::ProcessArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find("core_tests"), std::string::npos);
    // Equal addresses: repeated calls return the same object, not a fresh copy.
    EXPECT_EQ(&arguments, &Core::Platform::ProcessArguments());
}

}  // namespace
