// An archive entry whose path is longer than the system's path limit is
// still reached through its URL: the path after the scheme is kept whole,
// since a cut path could name another entry.
#include "CwfsRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using NativeTest::Cwfs;
using NativeTest::CwfsRun;

TEST(CwfsLongPath, AnEntryDeeperThan5000BytesIsReadThroughItsUrl) {
    CoreTest::TempFolder folder;
    std::ofstream(folder / "report.txt") << "deep content";
    std::string deep;
    for (int level = 0; level < 26; ++level) deep += "/level" + std::to_string(level) + std::string(190, 'x');
    ASSERT_GT(deep.size(), 5000u);
    const std::string archive = "cwa://file://" + folder / "a.cwa";

    const CwfsRun written = Cwfs({"cp", folder / "report.txt", archive + deep}, folder.Path());
    ASSERT_EQ(written.status, 0) << written.err;
    const CwfsRun read = Cwfs({"cat", archive + deep + "/report.txt"}, folder.Path());
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "deep content");
}

}  // namespace
