// The log's new lines, read from where the last look ended.
#include "LogTail.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace JobStatus;

namespace {

class LogTailTest : public ::testing::Test {
protected:
    void Append(const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Writes a new file and puts it in the log's place, as a trim does.
    void Replace(const std::string& text) {
        const std::string next = path + ".new";
        CoreTest::WriteFile(next, text);
        std::filesystem::rename(next, path);
    }
    std::vector<std::string> Look() {
        std::vector<std::string_view> lines;
        EXPECT_TRUE(tail.NewLines(lines));
        return {lines.begin(), lines.end()};
    }

    CoreTest::TempFolder folder;
    std::string path = folder.Path() + "/cairnstow.log";
    LogTail tail{path};
};

using Lines = std::vector<std::string>;

TEST_F(LogTailTest, GivesOnlyWhatWasAppendedSinceTheMark) {
    Append("old 1\nold 2\r\nold 3");  // a last line without its line feed counts
    tail.Mark();
    EXPECT_EQ(tail.LinesSeen(), 3);
    EXPECT_EQ(Look(), Lines{});
    Append(" ends\nnew 1\r\nnew 2\n");
    EXPECT_EQ(Look(), (Lines{"new 1", "new 2"}));
    EXPECT_EQ(Look(), Lines{});
    EXPECT_EQ(tail.LinesSeen(), 5);
}

TEST_F(LogTailTest, ALineBeingWrittenWaitsForItsEnd) {
    tail.Mark();
    Append("2024-01-01,Job,BACKUP ST");
    EXPECT_EQ(Look(), Lines{});
    Append("ATUS(1): half\n");
    EXPECT_EQ(Look(), Lines{"2024-01-01,Job,BACKUP STATUS(1): half"});
}

TEST_F(LogTailTest, ALogMissingAtTheMarkShowsTheRunsFirstLines) {
    tail.Mark();
    EXPECT_TRUE(tail.Marked());
    std::vector<std::string_view> none;
    EXPECT_FALSE(tail.NewLines(none));  // still missing
    Append("first\nsecond\n");
    EXPECT_EQ(Look(), (Lines{"first", "second"}));
}

TEST_F(LogTailTest, WithoutAMarkTheFirstLookOnlyCounts) {
    Append("a\nb\n");
    EXPECT_EQ(Look(), Lines{});
    EXPECT_TRUE(tail.Marked());
    Append("c\n");
    EXPECT_EQ(Look(), Lines{"c"});
}

TEST_F(LogTailTest, AShortenedLogShowsOnlyLinesPastTheCount) {
    Append("1\n2\n3\n4\n");
    tail.Mark();
    Replace("3\n4\n");  // trimmed to its last lines
    EXPECT_EQ(Look(), Lines{});
    Append("5\n6\n");
    EXPECT_EQ(Look(), Lines{});  // lines 2 and 3 of the new file: already counted
    Append("7\n");
    EXPECT_EQ(Look(), Lines{"7"});
    EXPECT_EQ(tail.LinesSeen(), 5);
}

// The log stays open between looks: a removed one must be let go, not read on.
TEST_F(LogTailTest, ALogRemovedBetweenLooksIsLetGoAndItsSuccessorCounted) {
    Append("1\n2\n");
    tail.Mark();
    Append("3\n");
    EXPECT_EQ(Look(), Lines{"3"});
    std::filesystem::remove(path);
    std::vector<std::string_view> none;
    EXPECT_FALSE(tail.NewLines(none));
    Append("a\nb\nc\nd\n");
    EXPECT_EQ(Look(), Lines{"d"});
    Append("e\n");
    EXPECT_EQ(Look(), Lines{"e"});
}

TEST_F(LogTailTest, ALogReplacedByALongerOneShowsTheLinesPastTheCount) {
    Append("1\n2\n");
    tail.Mark();
    Replace("a\nb\nc\nd\n");
    EXPECT_EQ(Look(), (Lines{"c", "d"}));
}

}  // namespace
