/*
 * Exercises pattern matching, searching, grouping, match walking and replacement on string values,
 * including the ways a walk ends early. Texts and AllTexts flatten the returned lists into plain
 * vectors, so that a whole result is compared in one expectation. The Replace cases repeat the
 * stops and the limit of FindAll, because a replacement covers just the matches that walk reports.
 * The closing tests pin down when a bad pattern fails and that result lists leave the object table
 * with their handles.
 */
#include "ObjectTestSupport.h"
#include "String/MRegEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core;
using CoreTest::FailureText;
using CoreTest::LocSuffix;

namespace {

// Entry 0 is the whole match and the groups follow in pattern order. A group that took no part
// gives an empty text and keeps its place: (a)|(b) on "b" yields "b", "", "b".
std::vector<std::string> Texts(const MRegEx::GroupList& groups) {
    std::vector<std::string> texts;
    for (int i = 0; i < groups->Count(); ++i) texts.emplace_back(groups->Get(i).view());
    return texts;
}

std::vector<std::vector<std::string>> AllTexts(const MRegEx::MatchList& matches) {
    std::vector<std::vector<std::string>> all;
    for (int i = 0; i < matches->Count(); ++i) all.push_back(Texts(matches->Get(i)));
    return all;
}

using Lists = std::vector<std::vector<std::string>>;

}  // namespace

TEST(MRegEx, MatchIsWholeTextAndCaseSensitive) {
    const MRegEx abc("a.c");
    EXPECT_TRUE(abc.Match("abc"));
    EXPECT_FALSE(abc.Match("abcd"));
    EXPECT_FALSE(abc.Match("ABC"));
    EXPECT_TRUE(MRegEx("(ab)\\1").Match("abab"));  // back-references
    EXPECT_TRUE(MRegEx("[[:digit:]]{2,3}").Match("123"));
}

TEST(MRegEx, FindGivesTheFirstMatch) {
    EXPECT_EQ(std::string(MRegEx("a.c").Find("xxabcxx").view()), "abc");
    EXPECT_EQ(std::string(MRegEx("\\d+").Find("ab12cd345").view()), "12");
    EXPECT_EQ(std::string(MRegEx("\\d+").Find("abcd").view()), "");
    // x* matches the empty text at the very start, so the result equals that of no match: the
    // returned text alone cannot tell the two apart.
    EXPECT_EQ(std::string(MRegEx("x*").Find("abc").view()), "");
}

TEST(MRegEx, TextEndsAtItsFirstZeroByte) {
    // The length is given because a plain literal would end at the zero byte; the space keeps the
    // digits out of the octal escape.
    const MString text(std::string_view("ab\0 12", 6));
    EXPECT_EQ(std::string(MRegEx("\\d+").Find(text).view()), "");
    EXPECT_TRUE(MRegEx("ab").Match(text));
}

TEST(MRegEx, GroupsOfTheFirstMatch) {
    EXPECT_EQ(Texts(MRegEx("(\\d+)-(\\d+)").Group("a 12-345 b")), (std::vector<std::string>{"12-345", "12", "345"}));
    EXPECT_EQ(Texts(MRegEx("(a)|(b)").Group("b")), (std::vector<std::string>{"b", "", "b"}));
    EXPECT_EQ(MRegEx("(x)").Group("abc")->Count(), 0);
}

TEST(MRegEx, FindAllWalksLeftToRightAndStopsAtEmptyParts) {
    EXPECT_EQ(AllTexts(MRegEx("\\d+").FindAll("ab12cd345")), (Lists{{"12"}, {"345"}}));
    EXPECT_EQ(AllTexts(MRegEx("(\\w)(\\d)").FindAll("a1 b2 c3")), (Lists{{"a1", "a", "1"}, {"b2", "b", "2"}, {"c3", "c", "3"}}));
    EXPECT_EQ(MRegEx("\\d+").FindAll("abcd")->Count(), 0);
    EXPECT_EQ(MRegEx("(a)|(b)").FindAll("ab")->Count(), 0);  // the first match has a group that took no part
    EXPECT_EQ(MRegEx("a*").FindAll("baaa")->Count(), 0);     // the first match is empty
    // At the third byte b fails and x* takes the x, so no match is empty before the text is used
    // up.
    EXPECT_EQ(AllTexts(MRegEx("b|x*").FindAll("bbxb")), (Lists{{"b"}, {"b"}, {"x"}, {"b"}}));
    EXPECT_EQ(AllTexts(MRegEx("b|c*").FindAll("bbab")), (Lists{{"b"}, {"b"}}));  // stops at the empty match before a
}

TEST(MRegEx, LaterMatchesAreNotAtTheStartOfTheText) {
    EXPECT_EQ(AllTexts(MRegEx("^a").FindAll("aaa")), (Lists{{"a"}}));
    EXPECT_EQ(AllTexts(MRegEx("\\ba").FindAll("aa a")), (Lists{{"a"}, {"a"}}));  // the character before is seen
}

TEST(MRegEx, FindAllAndReplaceStopAtOneThousandMatches) {
    std::string text;
    // Each round adds three bytes, "x0 " to "x9 ", so match n, counted from 0, carries the digit n
    // % 10; match 999 is therefore x9.
    for (int i = 0; i < 1500; ++i) text.append("x").append(std::to_string(i % 10)).append(" ");
    const MRegEx digit("x(\\d)");
    const MRegEx::MatchList all = digit.FindAll(MString(std::string_view(text)));
    ASSERT_EQ(all->Count(), 1000);
    EXPECT_EQ(Texts(all->Get(999)), (std::vector<std::string>{"x9", "9"}));

    const std::string replaced(digit.Replace(MString(std::string_view(text)), "#").view());
    EXPECT_EQ(replaced.substr(0, 6), "# # # ");
    // The 1000 replaced pieces are now "# ", two bytes each, and fill offsets 0 to 1999. Offset
    // 1998 is the last of them, and the untouched rest starts right behind it.
    EXPECT_EQ(replaced.substr(2000 - 2, 4), "# x0");  // match 1001 (x0) stays
    EXPECT_EQ(replaced.size(), text.size() - 1000);
}

TEST(MRegEx, ReplaceSubstitutesTheMatchesLiterallyInOnePass) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"X", "aXbXc", "-", "a-b-c"},
        {"(\\d{8}[, ]*)+", "12345678,87654321,Out of range", "", "Out of range"},
        {"^a", "a a", "x", "x a"},           // only the match, not every equal text
        {"a", "banana", "aa", "baanaanaa"},  // a replacement the pattern matches does not grow again
        {"(\\w+)", "ab cd", "$1\\1&", "$1\\1& $1\\1&"},  // no format syntax
        {"z", "abc", "-", "abc"},
        {"(a)|(b)", "ab", "-", "ab"},  // the walk reports no match
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(MRegEx(c.pattern).Replace(c.text, c.replacement).view()), c.result) << c.pattern;

    // The walk ends at the zero byte, so only the first 1 changes, yet the bytes behind it are
    // carried over. Views with a length are compared because a C string comparison would miss that
    // tail.
    const MString withZero(std::string_view("1a\0 1", 5));
    EXPECT_EQ(MRegEx("1").Replace(withZero, "2").view(), std::string_view("2a\0 1", 5));
}

TEST(MRegEx, BadPatternFailsInTheOperationThatCompilesIt) {
    const MRegEx bad("(");  // the constructor accepts it
    EXPECT_EQ(FailureText([&] { bad.Match("x"); }), "67182509,Unknown Error" + LocSuffix());
    EXPECT_EQ(FailureText([&] { bad.Find("x"); }), "17152402,Unknown Error" + LocSuffix());
    EXPECT_EQ(FailureText([&] { bad.Group("x"); }), "56116984,Unknown Error" + LocSuffix());
    EXPECT_EQ(FailureText([&] { bad.FindAll("x"); }), "39241232,Unknown Error" + LocSuffix());
    // Replace runs FindAll, so the number of FindAll stands behind its own in the text.
    EXPECT_EQ(FailureText([&] { bad.Replace("x", "y"); }), "92288420,39241232,Unknown Error" + LocSuffix());
    const MRegEx copy = bad;
    EXPECT_EQ(FailureText([&] { copy.Match("x"); }), "67182509,Unknown Error" + LocSuffix());
}

TEST(MRegEx, ResultListsAreReleasedWithTheirHandles) {
    const int before = CoreTest::Table().ObjectCount();
    {
        const MRegEx::MatchList all = MRegEx("(\\d)").FindAll("1 2 3");
        // Three matches make four objects: the match list and one group list for each match.
        EXPECT_EQ(CoreTest::Table().ObjectCount(), before + 4);
    }
    EXPECT_EQ(CoreTest::Table().ObjectCount(), before);
}
