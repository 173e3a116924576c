// Catalogue texts read into trees: element names by their beginning, the
// first value of a key kept, blanks dropped as the reader delivers them,
// several top-level folders, URLs from scripts and constants that keep their
// data; and the answers for texts that are no catalogue.
#include "CatalogueParser.h"
#include "LinkcatTestSupport.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

class CatalogueParserTest : public LinkcatTest::CatalogueTest {
protected:
    // The tree of text, which must read.
    std::unique_ptr<CatalogueTree> Read(const std::string& text) {
        // EXPECT is used because the ASSERT macros need a function returning void. The error log
        // is printed with a failure, since the result code alone does not say what went wrong.
        CatalogueParser parser;
        EXPECT_EQ(parser.Parse(text, "tester"), ParseResult::kRead) << ErrorLog();
        return parser.TakeTree();
    }
};

TEST_F(CatalogueParserTest, FolderWithOneLinkBecomesRootWithChild) {
    const auto tree = Read("<dir><name>Docs</name><link><name>A</name><url>file://x</url></link></dir>");
    // Has to be an ASSERT: front() on an empty list would be undefined.
    ASSERT_EQ(tree->Top().size(), 1u);
    const CatalogueNode& root = *tree->Top().front();
    EXPECT_EQ(root.item.name, Core::MString("Docs"));
    EXPECT_EQ(root.item.type, CatalogueEntry::kDir);
    ASSERT_EQ(root.ChildCount(), 1);
    const CatalogueEntry& link = root.children.front()->item;
    EXPECT_EQ(link.type, CatalogueEntry::kLink);
    EXPECT_EQ(link.name, Core::MString("A"));
    EXPECT_EQ(link.url, Core::MString("file://x"));  // a url element is kept as written
}

// "Directory" counts as a dir, "DESC" as the description and "Identity" as the id. Names that
// begin like no known element become attributes under their whole lower-cased name. Of the two
// icons the first is kept.
TEST_F(CatalogueParserTest, ElementNamesCountByTheirLowerCasedBeginning) {
    const auto tree = Read(
        "<Directory><NAME>Top</NAME><DESC>about</DESC><Identity>t1</Identity>"
        "<icon>first</icon><icon>second</icon><Requirement>r</Requirement></Directory>");
    const CatalogueEntry& top = tree->Top().front()->item;
    EXPECT_EQ(top.type, CatalogueEntry::kDir);
    EXPECT_EQ(top.name, Core::MString("Top"));
    EXPECT_EQ(top.description, Core::MString("about"));
    EXPECT_EQ(top.id, Core::MString("t1"));
    EXPECT_EQ(top.Attribute("icon"), Core::MString("first"));
    EXPECT_EQ(top.Attribute("requirement"), Core::MString("r"));
}

TEST_F(CatalogueParserTest, LeadingBlanksOfEachPieceGoTrailingBlanksStay) {
    const auto tree = Read("<dir><name>   Docs  </name><desc>one\n   two &amp; three</desc></dir>");
    EXPECT_EQ(tree->Top().front()->item.name, Core::MString("Docs  "));
    // The line break and the entity split the text into pieces: "one", the break, "   two ", "&"
    // and " three". Each loses its leading blanks, which leaves "one", nothing, "two ", "&" and
    // "three", joined to "onetwo &three".
    EXPECT_EQ(tree->Top().front()->item.description, Core::MString("onetwo &three"));
}

// The element around the folders makes no node of its own, so both folders are top-level entries,
// and index is the place among them.
TEST_F(CatalogueParserTest, ASecondTopLevelFolderFollowsTheRoot) {
    const auto tree = Read("<all><dir><name>One</name></dir><dir><name>Two</name></dir></all>");
    ASSERT_EQ(tree->Top().size(), 2u);
    EXPECT_EQ(tree->Top()[1]->item.name, Core::MString("Two"));
    EXPECT_EQ(tree->Top()[1]->index, 1u);
}

TEST_F(CatalogueParserTest, LinkUrlComesFromItsFormatOrElseItsScript) {
    const auto tree = Read(
        "<dir><name>r</name>"
        "<link><name>s</name><script>file://{constant.none}</script><script>x</script></link>"
        "<constant><name>base</name><format>/b{env.nosuch}</format></constant>"
        "<link><name>f</name><format>file://{constant.base}/f</format><script>other</script></link>"
        "<link><name>plain</name><script>/p</script></link>"
        "</dir>");
    // The constant makes no child node, so the three links stand at 0, 1 and 2 although it lies
    // between them.
    const CatalogueNodes& links = tree->Top().front()->children;
    // A constant is known only after its own end tag: the first link's
    // script fails and keeps its raw text as the attribute, with no URL.
    EXPECT_EQ(links[0]->item.url, Core::MString(""));
    // The second script, "x", does not replace the first one, even though evaluating the first
    // failed.
    EXPECT_EQ(links[0]->item.Attribute("script"), Core::MString("file://{constant.none}"));
    // The constant's format "/b{env.nosuch}" gives "/b", as the unknown name adds nothing. The
    // link's format then becomes "file:", two backslashes and "/b/f", and its script is passed
    // over.
    EXPECT_EQ(links[1]->item.url, Core::MString("file:\\\\/b/f"));
    EXPECT_EQ(links[2]->item.url, Core::MString("/p"));
    EXPECT_THAT(ErrorLog(), HasSubstr("Unable to find Constant [none]"));
}

// The format would evaluate to the home folder, so "given" shows that the data element was used. A
// description inside a constant goes to the folder around it.
TEST_F(CatalogueParserTest, ConstantDataWinsOverItsFormat) {
    const auto tree = Read(
        "<dir><name>r</name><constant><name>c</name><format>{env.userfiles}</format><data>given</data>"
        "<desc>to the dir</desc></constant></dir>");
    const DataConstant* constant = tree->Top().front()->item.Constant("c");
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->data, Core::MString("given"));
    EXPECT_EQ(tree->Top().front()->item.description, Core::MString("to the dir"));
}

TEST_F(CatalogueParserTest, BrokenTextAnswersAnXmlErrorWithItsLine) {
    CatalogueParser parser;
    EXPECT_EQ(parser.Parse(std::string_view("<dir>\n<name>x</dir>"), "tester"), ParseResult::kBadXml);
    EXPECT_THAT(ErrorLog(), HasSubstr("XML Parser Error [mismatched tag] at line 2\n"));
    // A failed parse must not hand out the part of the tree that was read before the error.
    EXPECT_EQ(parser.TakeTree(), nullptr);
}

TEST_F(CatalogueParserTest, TextLongerThanOneBlockReadsWhole) {
    std::string text = "<dir><name>r</name>";
    // Gives roughly 60,900 characters, so the text has to be read in several blocks and elements
    // may be split at a block's end. The count and the last name show that none was lost there.
    for (int i = 0; i < 2000; ++i) text += "<link><name>n" + std::to_string(i) + "</name></link>";
    text += "</dir>";
    ASSERT_GT(text.size(), 4u * CatalogueParser::kBlockSize);
    const auto tree = Read(text);
    ASSERT_EQ(tree->Top().front()->ChildCount(), 2000);
    EXPECT_EQ(tree->Top().front()->children.back()->item.name, Core::MString("n1999"));
}

TEST_F(CatalogueParserTest, MissingFileAndEmptyNameAnswerNoFile) {
    CatalogueParser parser;
    // Both calls answer the same code; only the log tells an empty name from a file that could not
    // be opened.
    EXPECT_EQ(parser.Open(Core::MPathString(""), "tester"), ParseResult::kNoFile);
    EXPECT_EQ(parser.Open(Core::MPathString((logs / "missing.xml").c_str()), "tester"), ParseResult::kNoFile);
    EXPECT_THAT(ErrorLog(), HasSubstr("Request to open link catalog with empty reference to catalog file!\n"));
    EXPECT_THAT(ErrorLog(), HasSubstr("Unable to open catalog file [" + logs / "missing.xml" + "]!\n"));
}

}  // namespace
