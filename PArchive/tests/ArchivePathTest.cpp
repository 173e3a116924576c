/*
 * Checks how Core::SplitArchivePath divides a path into an archive file and the path inside it.
 * One parameterised test runs over a table of PathCase values; a null archive there means that no
 * split may come back.
 */
#include "ArchiveTestSupport.h"
#include "IO/ArchivePath.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct PathCase {
    const char* path;
    const char* archive;  // null: no archive in the path
    const char* inner;
};

// Test listings show the case by its path, not as the struct's bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.path; }

class ArchivePathSplit : public ::testing::TestWithParam<PathCase> {};

TEST_P(ArchivePathSplit, FindsTheArchiveByItsExtension) {
    const PathCase& c = GetParam();
    const std::optional<Core::ArchivePath> split = Core::SplitArchivePath(Core::MPathString(c.path));
    if (c.archive == nullptr) {
        EXPECT_FALSE(split.has_value()) << c.path;
        return;
    }
    // Stops the case here, since the lines below dereference the optional.
    ASSERT_TRUE(split.has_value()) << c.path;
    EXPECT_EQ(std::string(split->archive.view()), c.archive);
    EXPECT_EQ(std::string(split->inner.view()), c.inner);
}

// The extension must end its path component, so /my.cwfiles is passed over, and a component that
// is only .cwa does not count. Letter case is ignored, backslashes come back as slashes, and inner
// loses its closing slash.
INSTANTIATE_TEST_SUITE_P(
    Paths, ArchivePathSplit,
    ::testing::Values(PathCase{"/backups/Daily.cwa/Documents/", "/backups/Daily.cwa", "Documents"},
                      PathCase{"/b/x.CWA/a/b", "/b/x.CWA", "a/b"},
                      PathCase{"/b/x.cwa", "/b/x.cwa", ""},
                      PathCase{"/jobs/Daily.cwj/job_data", "/jobs/Daily.cwj", "job_data"},
                      PathCase{"/my.cwfiles/x.cwa/in", "/my.cwfiles/x.cwa", "in"},
                      PathCase{"/my.cwfiles/x.txt", nullptr, nullptr},
                      PathCase{"/a/.cwa/x", nullptr, nullptr},
                      PathCase{"docs/report.txt", nullptr, nullptr},
                      PathCase{"\\win\\x.cwa\\d", "/win/x.cwa", "d"}),
    [](const auto& info) { return "Case" + std::to_string(info.index) + "_" + ArchiveTest::TestName(info.param.path); });

}  // namespace
