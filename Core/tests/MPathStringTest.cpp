// Paths: the normal form (Windows-looking texts included, since they are plain
// text here), the root folder, joins, splitting and the separator.
#include "IO/MPathString.h"

#include "MStringInspect.h"

#include <gtest/gtest.h>

#include <string>

using Core::MPathString;
using Core::MString;

using CoreTest::Text;

namespace {


// Both texts are C++ literals, so "C:\\" in the tables below is the three characters C, colon and
// backslash.
struct Case {
    const char* input;
    const char* normal;
};

}  // namespace

TEST(MPathStringForm, NormalisesSeparatorsPrefixesAndOneTrailingSeparator) {
    const Case cases[] = {
        {"", ""},
        {"C:\\dir\\file.txt", "C:/dir/file.txt"},
        {"C:\\dir\\", "C:/dir"},
        {"C:\\", "C:"},
        {"C:\\\\", "C://"},  // longer than 3 and ends ":" and two separators
        {"a//b", "a//b"},
        {"a//", "a/"},
        {"a\\/b", "a//b"},
        {"\\\\server\\share\\", "//server/share"},
        {"file://C:\\dir\\", "C:/dir"},
        {"cwa://file://C:/x", "C:/x"},
        {"C://x", "x"},
        {"file://", ""},
        {"file://a//", "a"},  // the inner path drops one, the assignment another
        {"x/y://z", "x/y://z"},  // a slash before "://": no prefix
        {"x\\y://z", "x/y://z"},
        {"/home/ann/", "/home/ann"},
        {"file:///home/ann/", "/home/ann"},
        // The root folder stays addressable.
        {"/", "/"},
        {"\\", "/"},
        {"//", "/"},
        {"file:///", "/"},
        {"cwa://file:///", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(MPathString(c.input)), c.normal) << "input: " << c.input;
}

// Normalising twice can give something other than normalising once, so a copy may differ from its
// source. Code that passes such a path by value has to expect this.
TEST(MPathStringForm, EveryCopyNormalisesAgain) {
    const MPathString drive("C:\\\\");
    EXPECT_EQ(Text(drive), "C://");
    // Read again, "C:" is a scheme prefix with nothing after it.
    EXPECT_EQ(Text(MPathString(drive)), "");
    const MPathString root("/");
    // The root, by contrast, survives copying unchanged.
    EXPECT_EQ(Text(MPathString(root)), "/");
    MPathString assigned("x");
    assigned = MString("C:\\\\");  // converted to "C://", then normalised again
    EXPECT_EQ(Text(assigned), "");
}

TEST(MPathStringForm, KeepsTheWholeTextAfterAPrefix) {
    // A cut path could name another entry: "/deep/…/b" cut before "/b" names
    // its folder.
    const std::string deep = "/" + std::string(4094, 'a') + "/b";
    EXPECT_EQ(Text(MPathString(("file://" + deep).c_str())), deep);
    EXPECT_EQ(Text(MPathString(("cwa://file://" + deep + "/").c_str())), deep);
    // More than 65535, so a length kept in 16 bits would fail too.
    EXPECT_EQ(MPathString(std::string(70000, 'a').c_str()).Length(), 70000);
}

TEST(MPathStringJoin, PutsOneSeparatorBetweenTheSides) {
    // The right side loses one leading separator and then one is put between the sides: "a" and
    // "//b" give "a", "/", "/b". If nothing is left on the right, as with "a" and "/", no
    // separator is added. An empty left side leaves the right as it is, so "/" stays the root.
    const struct {
        const char* left;
        const char* right;
        const char* joined;
    } cases[] = {
        {"C:/dir", "file.txt", "C:/dir/file.txt"},
        {"C:/dir", "/file.txt", "C:/dir/file.txt"},
        {"C:", "x", "C:/x"},
        {"a", "", "a"},
        {"", "x", "x"},
        {"", "/", "/"},
        {"a", "//b", "a//b"},  // only one leading separator goes
        {"a", "/", "a"},
        {"/", "home", "/home"},
        {"/home", "/ann", "/home/ann"},
        {"C:\\dir\\", "sub\\f.txt", "C:/dir/sub/f.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(MPathString(c.left) + MPathString(c.right)), c.joined) << c.left << " + " << c.right;
}

TEST(MPathStringJoin, AppendKeepsTheOwnSeparatorAndReturnsTheNewValue) {
    MPathString path("C:/dir");
    const MPathString result = (path += "x");
    EXPECT_EQ(Text(path), "C:/dir/x");
    EXPECT_EQ(Text(result), "C:/dir/x");
    // Changes how the whole path is shown, the part already there as well as what is appended
    // later: "y/z" arrives as "y\z".
    path.SetPathSeparator('\\');
    path += "y/z";
    EXPECT_EQ(Text(path), "C:\\dir\\x\\y\\z");
}

TEST(MPathStringSplit, DriveFolderPath) {
    const MPathString path("C:/dir/file.txt");
    // Folder puts a separator at the end without asking whether the path names a file.
    EXPECT_EQ(Text(path.Folder()), "C:/dir/file.txt/");
    EXPECT_EQ(Text(path.Parent()), "C:/dir");
    EXPECT_EQ(Text(path.File()), "file.txt");
    EXPECT_EQ(Text(path.Drive()), "C:");
    EXPECT_EQ(path.GetDepth(), 3);
    const char* levels[] = {"C:", "dir", "file.txt"};
    for (int level = 0; level < 3; ++level) EXPECT_EQ(Text(path.GetLevel(level)), levels[level]);
    // A level outside the path, too high or negative, gives the last one instead of failing.
    EXPECT_EQ(Text(path.GetLevel(7)), "file.txt");
    EXPECT_EQ(Text(path.GetLevel(-1)), "file.txt");
    EXPECT_EQ(Text(path.SubPath(0)), "C:/dir/file.txt");
    EXPECT_EQ(Text(path.SubPath(1)), "dir/file.txt");
    EXPECT_EQ(Text(path.SubPath(2)), "file.txt");
    // SubPath(n) leaves out the first n levels, but the last one stays however large n is.
    EXPECT_EQ(Text(path.SubPath(9)), "file.txt");
}

TEST(MPathStringSplit, UncPath) {
    const MPathString unc("\\\\server\\share\\");
    EXPECT_EQ(Text(unc.Parent()), "//server");
    EXPECT_EQ(Text(unc.File()), "share");
    // The path is "//server/share" by now. Splitting at the separators gives two empty levels in
    // front of "server", hence 4, and SubPath(2) skips just those two.
    EXPECT_EQ(unc.GetDepth(), 4);
    const char* levels[] = {"", "", "server", "share"};
    for (int level = 0; level < 4; ++level) EXPECT_EQ(Text(unc.GetLevel(level)), levels[level]) << level;
    EXPECT_EQ(Text(unc.SubPath(2)), "server/share");
}

TEST(MPathStringSplit, EmptyPathAndDrives) {
    const MPathString empty("");
    // Even an empty path has one level, which is empty, so a loop over the levels runs once.
    EXPECT_EQ(empty.GetDepth(), 1);
    EXPECT_EQ(Text(empty.Folder()), "");
    EXPECT_EQ(Text(empty.Parent()), "");
    EXPECT_EQ(Text(empty.File()), "");
    EXPECT_EQ(Text(empty.Drive()), "");
    EXPECT_EQ(Text(empty.GetLevel(0)), "");
    // The drive is the text up to and including the colon, even if folders come before it; a path
    // without a colon has none.
    EXPECT_EQ(Text(MPathString("dir/C:x").Drive()), "dir/C:");
    EXPECT_EQ(Text(MPathString("abc").Drive()), "");
    EXPECT_EQ(Text(MPathString("abc").File()), "abc");
    EXPECT_EQ(Text(MPathString("abc").Parent()), "");
}

TEST(MPathStringSplit, PosixPathsWalkUpToTheRootAndThenTheDriveList) {
    const MPathString path("/home/ann");
    EXPECT_EQ(Text(path.Folder()), "/home/ann/");
    EXPECT_EQ(Text(path.Parent()), "/home");
    EXPECT_EQ(Text(path.Parent().Parent()), "/");
    // Going up ends in an empty path, not in a root that is its own parent, so a loop over
    // Parent() can stop at the empty text.
    EXPECT_EQ(Text(path.Parent().Parent().Parent()), "");
    EXPECT_EQ(Text(path.File()), "ann");
    EXPECT_EQ(Text(path.SubPath(1)), "home/ann");
    // The empty text before the first separator counts as level 0, followed by "home" and "ann".
    // That is why SubPath(1) above gives the path without its leading separator.
    EXPECT_EQ(path.GetDepth(), 3);

    const MPathString root("/");
    EXPECT_EQ(Text(root.Folder()), "/");
    EXPECT_EQ(Text(root.File()), "");
    // The single separator has an empty text on either side, which makes two levels.
    EXPECT_EQ(root.GetDepth(), 2);
    EXPECT_EQ(Text(root + MPathString("etc")), "/etc");
    EXPECT_EQ(Text(MPathString("//server").Parent()), "/");
}

TEST(MPathStringSeparator, OnlyTheObjectItWasSetOnHasIt) {
    MPathString path("C:/dir/x");
    path.SetPathSeparator('\\');
    EXPECT_EQ(Text(path), "C:\\dir\\x");
    EXPECT_EQ(Text(path.Folder()), "C:\\dir\\x\\");
    // Splitting follows the separator that was set: the depth is the same as with "/".
    EXPECT_EQ(path.GetDepth(), 3);
    EXPECT_EQ(Text(path.GetLevel(1)), "dir");
    // A copy starts out with "/" again, and so does the result of Parent() below.
    EXPECT_EQ(Text(MPathString(path)), "C:/dir/x");
    EXPECT_EQ(Text(path.Parent()), "C:/dir");
    path = MPathString("a/b/");
    // Assignment replaces the text but keeps the target's separator; the new value is normalised
    // to "a/b" and shown with a backslash.
    EXPECT_EQ(Text(path), "a\\b");

    MPathString root("/");
    root.SetPathSeparator('\\');
    EXPECT_EQ(Text(root), "\\");
    // The root already ends in its separator, so Folder adds no second one, whichever separator is
    // set.
    EXPECT_EQ(Text(root.Folder()), "\\");
}
