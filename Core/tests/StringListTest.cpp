/*
 * Pins down how StringList turns text into lines and back, how it treats lines as name=value
 * pairs, and how SplitCommaText cuts a text into items. The list cases build a list, from text or
 * by SetValue, and compare its lines, values or text. The splitting rules are a table of named
 * cases run through one parameterized test, so a new rule needs only a new row.
 */
#include "String/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Core::SplitCommaText;
using Core::StringList;
using Lines = std::vector<std::string>;

TEST(StringListTest, LoadingSplitsAtEveryKindOfLineEnd) {
    // CR LF counts as one line end, whereas LF CR below counts as two and leaves an empty line
    // between them.
    EXPECT_EQ(StringList::FromText("a\r\nb\nc\rd").Lines(), (Lines{"a", "b", "c", "d"}));
    // A final line end closes the last line and does not start an empty one.
    EXPECT_EQ(StringList::FromText("a\r\n").Lines(), (Lines{"a"}));
    EXPECT_EQ(StringList::FromText("a\r\n\r\nb").Lines(), (Lines{"a", "", "b"}));
    EXPECT_EQ(StringList::FromText("a\n\rb").Lines(), (Lines{"a", "", "b"}));
    EXPECT_EQ(StringList::FromText("").Count(), 0);
}

TEST(StringListTest, TextEndsEveryLineWithCrLf) {
    StringList list = StringList::FromText("x=1\ny=2");
    EXPECT_EQ(list.Text(), "x=1\r\ny=2\r\n");
    EXPECT_EQ(StringList().Text(), "");
}

TEST(StringListTest, NamesAreFoundIgnoringCaseAndValuesKeptUntrimmed) {
    const StringList list = StringList::FromText("Action=Stop\r\nACTION=Continue\r\nplain line\r\nkey= a=b \r\n");
    EXPECT_EQ(list.Value("action"), "Stop");  // the first line counts
    // The name ends at the first equals sign; later ones belong to the value, as do the blanks
    // around it.
    EXPECT_EQ(list.Value("KEY"), " a=b ");
    EXPECT_EQ(list.Value("plain line"), "");
    EXPECT_EQ(list.Value("missing"), "");
    EXPECT_EQ(list.IndexOfName("Key"), 3);
    // The whole name must match, so a mere prefix of "key" is not found.
    EXPECT_EQ(list.IndexOfName("ke"), -1);
}

TEST(StringListTest, SettingTheEmptyValueRemovesTheName) {
    StringList list;
    list.SetValue("Task", "Copy");
    list.SetValue("Progress", "");  // adds nothing
    list.SetValue("File", "a.txt");
    list.SetValue("TASK", "Done");  // replaces in place, with the new spelling
    EXPECT_EQ(list.Text(), "TASK=Done\r\nFile=a.txt\r\n");
    list.SetValue("task", "");
    EXPECT_EQ(list.Text(), "File=a.txt\r\n");
}

struct CommaCase {
    const char* name;
    std::string text;
    Lines items;
};

// Must stay in the namespace of CommaCase, where GoogleTest finds it by argument-dependent lookup.
void PrintTo(const CommaCase& c, std::ostream* out) { *out << c.name; }

class CommaTextTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaTextTest, SplitsIntoItems) { EXPECT_EQ(SplitCommaText(GetParam().text), GetParam().items); }

// Blanks around a comma merge with it into one separator, so "a , b,c" gives three items, while
// each bare comma separates even empty items: "a,," would not collapse. NulEnds passes its length
// because a plain literal would already stop at the zero byte. HighBytesBelong guards against
// treating bytes above 127 as blanks, which happens when a signed char is compared with a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommaTextTest,
    ::testing::Values(CommaCase{"Empty", "", {}}, CommaCase{"BlanksOnly", " \t\r\n ", {}},
                      CommaCase{"BlanksSplit", "backup.cmd %JOB_RESULT%", {"backup.cmd", "%JOB_RESULT%"}},
                      CommaCase{"Quoted", "\"backup.cmd %JOB_RESULT%;;timeout=60;show\"",
                                {"backup.cmd %JOB_RESULT%;;timeout=60;show"}},
                      CommaCase{"DoubledQuote", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
                      CommaCase{"CommaAndBlanks", "a , b,c", {"a", "b", "c"}},
                      CommaCase{"TrailingComma", "a,", {"a", ""}},
                      CommaCase{"TwoCommas", "a,,b", {"a", "", "b"}},
                      CommaCase{"LeadingComma", ",a", {"", "a"}},
                      CommaCase{"UnclosedQuote", "\"a b", {"a b"}},
                      CommaCase{"TextAfterQuote", "\"a\"b", {"a", "b"}},
                      CommaCase{"NulEnds", std::string("a,b\0c", 5), {"a", "b"}},
                      CommaCase{"HighBytesBelong", "caf\xc3\xa9 x", {"caf\xc3\xa9", "x"}}),
    [](const ::testing::TestParamInfo<CommaCase>& info) { return std::string(info.param.name); });

}  // namespace
