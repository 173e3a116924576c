// The help file's reader and the help file system over trees read from
// texts of the test's own.
#include "HelpTree.h"
#include "MFSHelp.h"

#include "FailureText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Core::MPathString;
using Core::MString;
using CoreTest::FailureText;
using testing::HasSubstr;

// Copies the text into a std::string, so comparisons and failure output use the standard type and
// the copy does not depend on the life of the temporary that GetValue or GetName returned.
std::string S(const MString& text) { return std::string(text.view()); }

class HelpText : public testing::Test {
protected:
    // Call it before Children or any use of fs, which is null until then. The returned reference
    // ends with the next Read, because that call replaces the file system.
    MFSHelp& Read(const std::string& text) {
        ReadHelpText(text, top);
        fs = std::make_unique<MFSHelp>(top);
        return *fs;
    }
    // An empty result has two causes: the path did not open, or the opened page has no children. A
    // test that must tell them apart has to check Open itself.
    std::vector<std::string> Children(const char* path) {
        std::vector<std::string> names;
        if (fs->Open(MPathString(path), MString("")) != 1) return names;
        for (bool more = fs->First(); more; more = fs->Next()) names.push_back(S(fs->GetName()));
        return names;
    }
    // Declared before fs and therefore destroyed after it, so the tree outlives the file system
    // built from it.
    HelpNode top;
    std::unique_ptr<MFSHelp> fs;
};

// The spelling is chosen for the order: by bytes "Jobs" (J is 74) would come before "backup" (b is
// 98), and it also comes first in the text. Listing "backup" first therefore proves that
// lower-cased names are compared.
const char kWelcome[] =
    "<item><name>root</name><title>Welcome</title>\n"
    "  <item><name>Jobs</name><title>Jobs page</title><short>All jobs</short></item>\n"
    "  <item><name>backup</name><item><name>files</name><title>Files</title></item></item>\n"
    "</item>";

TEST_F(HelpText, RootAndPagesOpenListAndAnswerTheirTexts) {
    MFSHelp& help = Read(kWelcome);
    ASSERT_EQ(help.Open(MPathString(""), MString("")), 1);
    EXPECT_EQ(S(help.GetValue("title")), "Welcome");
    EXPECT_EQ(S(help.GetPath()), "");
    ASSERT_TRUE(help.First());
    EXPECT_EQ(S(help.GetName()), "backup");  // children in the order of their lower-cased names
    ASSERT_TRUE(help.Next());
    EXPECT_EQ(S(help.GetName()), "Jobs");
    EXPECT_EQ(S(help.GetValue("TITLE")), "Jobs page");
    EXPECT_EQ(S(help.GetValue("missing")), "");
    EXPECT_EQ(S(help.GetAttrib()), "d");
    EXPECT_EQ(help.GetSize(), 0);
    // Running past the last entry leaves no current entry, so the name is empty afterwards and not
    // still "Jobs".
    EXPECT_FALSE(help.Next());
    EXPECT_EQ(S(help.GetName()), "");
    EXPECT_EQ(Children(""), (std::vector<std::string>{"backup", "Jobs"}));  // a new First lists again
    ASSERT_EQ(help.Open(MPathString("JOBS"), MString("")), 1);
    // Before any First, GetName answers for the opened page itself, in the spelling of the help
    // text and not in that of the request.
    EXPECT_EQ(S(help.GetName()), "Jobs");
    ASSERT_EQ(help.Open(MPathString("backup/Files"), MString("")), 1);
    EXPECT_EQ(S(help.GetValue("title")), "Files");
    // The page is stored as "files"; the capital F shows that GetPath keeps the caller's spelling.
    EXPECT_EQ(S(help.GetPath()), "backup/Files");
}

TEST_F(HelpText, MissingLevelsListNothingButKeepTheDeepestNode) {
    MFSHelp& help = Read(kWelcome);
    EXPECT_EQ(help.Open(MPathString("backup/none"), MString("")), 0);
    EXPECT_EQ(S(help.GetName()), "backup");
    // "backup" does have the child "files", so false here comes from the failed Open and not from
    // an empty page.
    EXPECT_FALSE(help.First());
    EXPECT_TRUE(help.ExistsAbsolute(MPathString("backup/files")));
    EXPECT_FALSE(help.ExistsAbsolute(MPathString("backup/none")));
    // Exists also looks below the opened path, so a path that opens has to replace the failed one
    // first.
    ASSERT_EQ(help.Open(MPathString("backup"), MString("")), 1);
    EXPECT_TRUE(help.Exists(MPathString("files")));       // below the opened path
    EXPECT_TRUE(help.Exists(MPathString("jobs")));        // from the root
    EXPECT_FALSE(help.Exists(MPathString("files/x")));
}

TEST_F(HelpText, WritingAndStreamsAreRefused) {
    MFSHelp& help = Read(kWelcome);
    // Each text goes on with ", " and the system's text of the last error.
    EXPECT_THAT(FailureText([&] {
                    // Set inside the lambda, directly before the call, because the expected text
                    // quotes errno and other library calls in between could change it.
                    errno = ENOENT;
                    help.OpenStream(MPathString("jobs"), MString("r"));
                }),
                testing::StartsWith("57358957,64426250,OpenStream help failed, No such file or directory"));
    EXPECT_THAT(FailureText([&] {
                    errno = EACCES;
                    help.Delete(MPathString("jobs"));
                }),
                testing::StartsWith("44343724,81559729,Not implemented, Permission denied"));
}

struct EdgeCase {
    const char* name;
    const char* text;
    const char* path;      // opened
    const char* property;  // of the node at path
    const char* value;     // "" when absent
};

// HelpText already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HelpEdgeCases : public HelpText, public testing::WithParamInterface<EdgeCase> {};

TEST_P(HelpEdgeCases, ReadAsTheFormatSays) {
    MFSHelp& help = Read(GetParam().text);
    ASSERT_EQ(help.Open(MPathString(GetParam().path), MString("")), 1);
    EXPECT_EQ(S(help.GetValue(GetParam().property)), GetParam().value);
}

// The first case expects "" because the title belongs to the nameless child and must not appear on
// root. In the last one the text stops at "</b>", although the tag opened was "<t>", which gives
// "a". Names may hold only letters, digits and underscores, since they become part of the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpEdgeCases,
    testing::Values(
        EdgeCase{"PageWithoutNameIsStoredUnderTheEmptyName",
                 "<item><name>root</name><item><title>Nameless</title></item></item>", "", "title", ""},
        EdgeCase{"CapitalItemIsALeaf", "<item><name>root</name><Item>inside</Item></item>", "", "item", "inside"},
        EdgeCase{"TextIsTakenUnchanged", "<item><name>root</name><title> a &amp; b </title></item>", "", "title",
                 " a &amp; b "},
        EdgeCase{"RepeatedLeafReplaces", "<item><name>root</name><t>1</t><t>2</t></item>", "", "t", "2"},
        EdgeCase{"LeafTextEndsAtTheFirstClosingMark", "<item><name>root</name><t>a</b>c</t></item>", "", "t", "a"}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(HelpText, PageWithoutNameLeafIsFoundUnderTheEmptyName) {
    Read("<item><name>root</name><item><title>Nameless</title></item></item>");
    EXPECT_EQ(Children(""), (std::vector<std::string>{""}));
    // Children has run the listing to its end, so First is needed again to have a current entry to
    // ask.
    ASSERT_TRUE(fs->First());
    EXPECT_EQ(S(fs->GetValue("title")), "Nameless");
}

TEST_F(HelpText, LeafWithoutClosingTagTakesTheRest) {
    ReadHelpText("<title>open <item><name>lost</name></item>", top);
    EXPECT_EQ(S(top.properties[MString("title")]), "open <item><name>lost");  // up to the first "</"
    EXPECT_TRUE(top.children.empty());
    // Inside an item, the item is then never closed.
    HelpNode other;
    // The title's text ends at the "</" of "</item>", which uses up the only closing tag the item
    // had.
    EXPECT_THAT(FailureText([&] { ReadHelpText("<item><name>root</name><title>x</item>", other); }),
                HasSubstr("30065248,error in help xml file"));
}

TEST_F(HelpText, UnbalancedItemsRaiseAndKeepWhatWasRead) {
    EXPECT_THAT(FailureText([&] { ReadHelpText("<item><name>root</name><item><name>a</name></item>", top); }),
                HasSubstr("30065248,error in help xml file"));
    // "a" was closed, but it hangs below root, and root is not handed to its parent before its own
    // closing tag. Nothing reaches top.
    EXPECT_TRUE(top.children.empty());
    // A fresh node, so that the count below comes from this text alone.
    HelpNode closedTooOften;
    EXPECT_THAT(FailureText([&] { ReadHelpText("<item><name>root</name></item></item>", closedTooOften); }),
                HasSubstr("30065248,error in help xml file"));
    EXPECT_EQ(closedTooOften.children.size(), 1u);  // root was read before the stray close
}

TEST_F(HelpText, DeclarationOrCommentBeforeTheRootLosesEverythingAfter) {
    for (const char* head : {"<?xml version=\"1.0\"?>\n", "<!-- help -->\n"}) {
        HelpNode tree;
        // The call returns normally: the loss raises no failure and shows in the empty tree.
        ReadHelpText(std::string(head) + kWelcome, tree);
        EXPECT_TRUE(tree.children.empty()) << head;
    }
}

}  // namespace
