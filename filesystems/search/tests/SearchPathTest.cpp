// Search paths, result names and the mask conversion, checked against the
// texts the search URLs are written in and against names that must and must
// not match.
#include "SearchPath.h"
#include "MStringText.h"

#include "String/MRegExMatcher.h"

#include <gtest/gtest.h>

#include <string>

using CoreTest::Text;

namespace {

using Core::MString;


// Decodes a search root alone, then a path below it, then texts with markers missing.
TEST(SearchPath, DecodesMasksRootAndRelativePath) {
    const SearchPath root = DecodeSearchPath(";0se;*.doc,*.xls;e28;file;81;;41;;41;C;81;;41;Data;a15;");
    EXPECT_EQ(Text(root.masks), "*.doc,*.xls");
    EXPECT_EQ(Text(root.rootUrl), "file://C:/Data");
    EXPECT_EQ(Text(root.relative), "");
    // Text before ";0se;" is ignored, ";41;" turns into a backslash among the masks but a slash in
    // the root URL, and the relative path ends at the first ";3f;" although a second one follows.
    const SearchPath below =
        DecodeSearchPath("x;0se;a;41;b;e28;C;81;;41;Data;a15;/report.doc;3f;C;7d;;5a;Data;5a;2006;3f;more");
    EXPECT_EQ(Text(below.masks), "a\\b");
    EXPECT_EQ(Text(below.rootUrl), "C:/Data");
    EXPECT_EQ(Text(below.relative), "/report.doc");
    // The first two texts give neither field, the third has masks but no ";a15;" to end its root
    // URL, and the last has a root URL but no ";0se;". One empty field is enough for
    // MFSSearch::Open to fetch no file system.
    for (const char* incomplete : {"", ";0se;*.doc", ";0se;*.doc;e28;file;81;;41;;41;C", ";e28;x;a15;"}) {
        const SearchPath decoded = DecodeSearchPath(incomplete);
        EXPECT_TRUE(decoded.masks.Length() == 0 || decoded.rootUrl.Length() == 0) << incomplete;
    }
}

// The first two checks are a round trip: ResultPath has to give back the folder and name that
// ResultName joined.
TEST(SearchPath, ResultNamesCarryTheirFolder) {
    EXPECT_EQ(Text(ResultName("report.doc", "C:/Data/2006")), "report.doc;3f;C;7d;;5a;Data;5a;2006");
    EXPECT_EQ(Text(ResultPath("report.doc;3f;C;7d;;5a;Data;5a;2006")), "C:/Data/2006/report.doc");
    EXPECT_EQ(Text(ResultPath(";0se;*;e28;x;a15;/a.txt;3f;;5a;tmp")), "/tmp/a.txt");  // a whole search path
    EXPECT_EQ(Text(ResultPath("plain/name.txt")), "plain/name.txt");
}

// One row of the conversion table: a mask list with names that its expression has to accept and
// names it has to refuse.
struct MaskCase {
    const char* name;
    const char* masks;
    const char* pattern;  // "" when only matching is checked
    std::vector<std::string> matching;
    std::vector<std::string> other;
};

class MaskTable : public testing::TestWithParam<MaskCase> {};

// Compares the expression text where the row gives one, then tries the names on the compiled
// expression.
TEST_P(MaskTable, ConvertsAndMatchesWholeNames) {
    const MaskCase& c = GetParam();
    const MString pattern = MaskToPattern(c.masks);
    if (*c.pattern != '\0') {
        EXPECT_EQ(Text(pattern), c.pattern);
    }
    // The converted patterns carry no anchors, so refusing "report.doc.bak" for "*.doc" shows that
    // Match covers the whole name.
    const Core::MRegExMatcher matcher(pattern);
    for (const std::string& name : c.matching) EXPECT_TRUE(matcher.Match(MString(name.c_str()))) << name;
    for (const std::string& name : c.other) EXPECT_FALSE(matcher.Match(MString(name.c_str()))) << name;
}

// The first field becomes part of the test's name, so it has to be unique and made of letters and
// digits. A blank after a comma belongs to the mask, which is why "b.xls" is refused and " b.xls"
// accepted. In the last row only ASCII letters match in either case: the bytes c3 a9 do not match
// c3 89.
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTable,
    testing::Values(
        MaskCase{"Extension", "*.doc", "(.*\\.[dD][oO][cC])", {"Report.DOC", "a.doc"}, {"report.doc.bak", "adoc"}},
        MaskCase{"TwoMasks", "*.doc,*.xls", "(.*\\.[dD][oO][cC])|(.*\\.[xX][lL][sS])", {"a.doc", "b.XLS"}, {"c.txt"}},
        MaskCase{"WordAnywhere", "report", "(.*[rR][eE][pP][oO][rR][tT].*)", {"MyReport.txt", "report"}, {"repo"}},
        MaskCase{"LeadingDotAnywhere", ".doc", "(.*\\.[dD][oO][cC].*)", {"a.docx", ".doc"}, {"adoc"}},
        MaskCase{"ExactName", "file.txt", "([fF][iI][lL][eE]\\.[tT][xX][tT])", {"file.txt", "FILE.TXT"},
                 {"afile.txt", "file.txt2"}},
        MaskCase{"BlankAfterComma", "*.doc, *.xls", "", {"a.doc", " b.xls"}, {"b.xls"}},
        MaskCase{"QuestionMarkMakesOptional", "a?.txt", "", {".txt", "a.txt", "A.txt"}, {"ab.txt"}},
        MaskCase{"BracketsAndPlusAreLiteral", "*[1]+(2)*", "", {"x[1]+(2)y"}, {"x1+2y", "x11(2)"}},
        MaskCase{"RawExpressionIsCaseSensitive", "#^[0-9]+$", "^[0-9]+$", {"123", "7"}, {"12a", ""}},
        MaskCase{"Utf8MaskMatchesTheSameBytes", "*caf\xc3\xa9*", "", {"Caf\xc3\xa9.txt"}, {"CAF\xc3\x89.txt"}}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// MFSSearch::Open tests for this empty text and then fetches no file system.
TEST(MaskTable, EmptyMaskListGivesNoPattern) { EXPECT_EQ(Text(MaskToPattern("")), ""); }

}  // namespace
