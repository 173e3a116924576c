// Paths seen from a folder: the part below it, and names from an archive
// kept below the folder a restore writes into.
#include "FailureText.h"
#include "IO/MPathString.h"

#include <gtest/gtest.h>

namespace {

using Core::MPathString;
using Core::MString;

TEST(MPathStringRelative, APathBelowARootLosesTheRootsFolder) {
    EXPECT_EQ(MPathString("/data/tree/a/b.txt").RelativeTo(MPathString("/data/tree")), MString("a/b.txt"));
    EXPECT_EQ(MPathString("/data/tree").RelativeTo(MPathString("/data")), MString("tree"));
    EXPECT_EQ(MPathString("/data/treehouse/x").RelativeTo(MPathString("/data/tree")),
              MString("/data/treehouse/x"));  // not below it: whole
    EXPECT_EQ(MPathString("docs/a").RelativeTo(MPathString("")), MString("docs/a"));
}

TEST(MPathStringRelative, ANameFromAnArchiveStaysInsideTheTarget) {
    EXPECT_EQ(MPathString("/docs/a.txt").InsideTarget(), MString("docs/a.txt"));
    EXPECT_EQ(MPathString("docs/..a/b..").InsideTarget(), MString("docs/..a/b.."));
    for (const char* escaping : {"..", "../x", "docs/../../etc/passwd", "/a/.."})
        EXPECT_EQ(CoreTest::FailureText([&] { MPathString(escaping).InsideTarget(); }),
                  std::string("83164520,Name leads out of the target folder: ") + MPathString(escaping).c_str())
            << escaping;
}

}  // namespace
