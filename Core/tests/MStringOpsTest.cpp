// String operations: order, access, searching, substrings, trimming, case,
// replacement, repetition, similarity and the number texts.
#include "MStringInspect.h"
#include "Platform/System.h"
#include "String/MString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <map>

using namespace Core;
using CoreTest::FailureOf;
using CoreTest::FailureWithStaleErrno;
using In = MStringInternals;

namespace {

// Copies by length, so zero bytes survive, and the copy outlives a temporary argument whose view
// would dangle after the statement.
std::string S(const MString& s) { return std::string(s.view()); }

}  // namespace

TEST(MStringOrder, ComparesBytesAsSignedValues) {
    EXPECT_TRUE(MString("abc") < MString("abd"));
    EXPECT_TRUE(MString("abc") < MString("abcd"));
    EXPECT_FALSE(MString("abc") < MString("abc"));
    // As a signed byte \xE9 is -23 and A is 65, so accented letters sort before ASCII ones. Code
    // that compares unsigned bytes would give the opposite order.
    EXPECT_TRUE(MString("\xE9t\xE9") < MString("A"));
    EXPECT_TRUE(MString("A") > MString("\xE9"));
    EXPECT_TRUE(MString("abc") == MString("abc"));
    EXPECT_TRUE(MString("abc") != MString("ab"));
    // The texts differ only behind a zero byte, so equality has to cover the full length.
    EXPECT_TRUE(MString(std::string_view("a\0b", 3)) != MString(std::string_view("a\0c", 3)));
    std::map<MString, int> sorted{{"b", 1}, {"\xC4", 2}, {"a", 3}};
    EXPECT_EQ(S(sorted.begin()->first), "\xC4");
}

TEST(MStringAccess, IndexGivesAPrivateByteInRange) {
    // The raise site adds the system's text of the thread's last error.
    const std::string kOutOfRange = "32690429,27290673,Out of range, " + Core::Platform::SystemErrorText(ENOENT);
    MString original("abc");
    MString copy(original);
    // The writable index must give the copy its own block first, or the X would show up in
    // original too.
    copy[1] = 'X';
    EXPECT_EQ(S(original), "abc");
    EXPECT_EQ(S(copy), "Xbc");
    // Positions run from 1 to Length(), so 0 and 4 are both refused for a text of three bytes.
    EXPECT_EQ(FailureWithStaleErrno([&] { copy[0]; }), kOutOfRange);
    EXPECT_EQ(FailureWithStaleErrno([&] { copy[4]; }), kOutOfRange);
    const MString& constant = original;
    EXPECT_EQ(constant[3], 'c');
    EXPECT_EQ(FailureWithStaleErrno([&] { constant[4]; }), kOutOfRange);
}

TEST(MStringAccess, AppendsAndConcatenates) {
    MString text("ab");
    MString copy(text);
    text += MString("cd");
    text += 'e';
    EXPECT_EQ(S(text), "abcde");
    EXPECT_EQ(S(copy), "ab");
    // Source and target are the same value here: the bytes to append must still be readable after
    // the target has grown or moved to another block.
    text += text;
    EXPECT_EQ(S(text), "abcdeabcde");
    // Evaluated from left to right, so 'z' joins as a byte and 7 as its number text; the two are
    // never added up as integers.
    EXPECT_EQ(S("x" + MString("y") + 'z' + 7), "xyz7");
    MString empty("");
    empty += 'q';
    EXPECT_EQ(S(empty), "q");
    // The slice "le" has length 2 inside a block that goes on with "ft"; the append has to follow
    // the slice's length, not the end of the block's text.
    EXPECT_EQ(S(MString("left").Left(3) + "!"), "le!");
}

TEST(MStringSearch, FindsTextsBytesAndSets) {
    const MString abc("abc");
    // An empty search text is found at the start position itself, provided the text has such a
    // position: 2 works in "abc", while 4 gives 0, the answer for not found. An empty text has no
    // position 1, so it gives 0 as well.
    EXPECT_EQ(abc.Pos(MString(""), 2), 2);
    EXPECT_EQ(abc.Pos(MString(""), 4), 0);
    EXPECT_EQ(abc.Pos(MString("cd"), 1), 0);
    EXPECT_EQ(abc.Pos(MString("bc"), 1), 2);
    // A start below 1 counts as the beginning of the text.
    EXPECT_EQ(abc.Pos(MString("bc"), -5), 2);
    EXPECT_EQ(abc.Pos(MString("ab"), 2), 0);
    EXPECT_EQ(MString("").Pos(MString("a"), 1), 0);
    EXPECT_EQ(MString("").Pos(MString(""), 1), 0);
    EXPECT_EQ(MString("a/b/c").Pos('/', 3), 4);
    // The argument is a set of bytes, not a text: either a backslash or a slash ends the search.
    EXPECT_EQ(MString("a/b/c").FirstOf(MString("\\/"), 1), 2);
    EXPECT_EQ(MString("abc").FirstOf(MString(""), 1), 0);
    EXPECT_EQ(MString("a/b/c").LastOf(MString("/"), 100), 4);
    // The search runs backwards from the given position: from 3 the slash at 4 is out of reach and
    // the one at 2 is found. A start past the end begins at the last byte, and a negative one
    // finds nothing.
    EXPECT_EQ(MString("a/b/c").LastOf(MString("/"), 3), 2);
    EXPECT_EQ(MString("a/b/c").LastOf(MString("/"), -1), 0);
    EXPECT_EQ(MString("").LastOf(MString("/"), 1), 0);
}

TEST(MStringSubstrings, CutToTheTextAndShareTheBlock) {
    const MString text("abcdef");
    struct Case {
        int start, count;
        const char* expected;
    };
    // The requested window is cut to the positions that exist. Start 0 with count 2 covers
    // positions 0 and 1, of which only 1 exists, hence "a"; start -5 with count 100 reaches
    // position 94 and so takes in the whole text.
    for (const Case c : {Case{3, 2, "cd"}, Case{3, 100, "cdef"}, Case{7, 1, ""}, Case{3, 0, ""}, Case{0, 2, "a"},
                         Case{-5, 100, "abcdef"}, Case{1, 268435455, "abcdef"}})
        EXPECT_EQ(S(text.SubString(c.start, c.count)), c.expected) << c.start << "," << c.count;
    const MString part = text.SubString(2, 3);
    EXPECT_EQ(In::Id(part), In::Id(text));
    // Offsets count from 0 and positions from 1, so a slice from position 2 has offset 1.
    EXPECT_EQ(In::Offset(part), 1);
    // An empty slice takes row 0 instead of the block of text, so it does not keep that block in
    // use.
    EXPECT_EQ(In::Id(text.SubString(7, 1)), 0);
    EXPECT_FALSE(static_cast<bool>(text.SubString(3, 0)));
}

TEST(MStringSubstrings, LeftAndRightAtPositionsAndSeparators) {
    const MString abc("abc");
    EXPECT_EQ(S(abc.Left(1)), "");
    // Both calls leave out the byte at the given position: Left(3) ends before it and Right(2)
    // starts after it.
    EXPECT_EQ(S(abc.Left(3)), "ab");
    EXPECT_EQ(S(abc.Left(10)), "abc");
    EXPECT_EQ(S(abc.Right(0)), "abc");
    EXPECT_EQ(S(abc.Right(2)), "c");
    EXPECT_EQ(S(abc.Right(3)), "");
    EXPECT_EQ(S(abc.Right(-4)), "abc");
    EXPECT_EQ(S(MString("key=value").Left("=")), "key");
    EXPECT_EQ(S(MString("key=value").Right("=")), "value");
    // A missing separator is treated differently on the two sides: Left gives the empty text,
    // Right the text itself when the separator is one byte long.
    EXPECT_EQ(S(MString("plain").Left("=")), "");
    EXPECT_EQ(S(MString("plain").Right("=")), "plain");
    // The results fit one rule, a cut after Pos + separator length - 1. Here Pos is 0, so 0 + 3 -
    // 1 = 2 and the text from position 3 remains. In "a::b::c" Pos is 2, so 2 + 2 - 1 = 3 leaves
    // "b::c".
    EXPECT_EQ(S(MString("abcdef").Right("xyz")), "cdef");
    EXPECT_EQ(S(MString("a::b::c").Right("::")), "b::c");
}

TEST(MStringTrim, DropsBlankBytesAtBothEnds) {
    EXPECT_EQ(S(MString("  a b \r\n").Trim()), "a b");
    // Backspace counts as blank too, like the space, tab and line end bytes.
    EXPECT_EQ(S(MString("\ba\b").Trim()), "a");
    EXPECT_EQ(S(MString("\tx").Trim()), "x");
    const MString blanks = MString("   ").Trim();
    EXPECT_EQ(S(blanks), "");
    EXPECT_EQ(In::Id(blanks), 0);
    const MString fresh;
    EXPECT_TRUE(static_cast<bool>(fresh.Trim()));  // an empty text comes back unchanged
    const MString text(" keep ");
    // Trimming moves only the bounds of the value; the bytes stay in the shared block.
    EXPECT_EQ(In::Id(text.Trim()), In::Id(text));
}

TEST(MStringCase, FollowsTheWindows1252LetterTable) {
    // The literal is split because the hex escape would otherwise swallow the e. \xDF has no
    // single-byte capital and stays as it is.
    EXPECT_EQ(S(MString("stra\xDF" "e").UpperCase()), "STRA\xDF" "E");
    EXPECT_EQ(S(MString("\xC0\xC9\xCE\xD7").LowerCase()), "\xE0\xE9\xEE\xD7");
    // Capitals lie 0x20 below their small letters, but \xF7 is the division sign, which must not
    // turn into \xD7, the multiplication sign. \xFF is left unchanged as well.
    EXPECT_EQ(S(MString("\xE0\xF7\xFE\xFF").UpperCase()), "\xC0\xF7\xDE\xFF");
    EXPECT_EQ(S(MString("Mixed 123 Z").LowerCase()), "mixed 123 z");
    // A word starts after any byte that is not a letter, so the hyphen and the digit 3 both make
    // the next letter a capital.
    EXPECT_EQ(S(MString("hello WORLD-foo 3rd").CapWords()), "Hello World-Foo 3Rd");
    EXPECT_EQ(S(MString("\xE9t\xC9").CapWords()), "\xC9t\xE9");
    const MString original("Keep");
    const MString lower = original.LowerCase();
    EXPECT_EQ(S(original), "Keep");
    EXPECT_NE(In::Id(lower), In::Id(original));
    EXPECT_EQ(In::Id(MString("").UpperCase()), 0);
}

TEST(MStringReplace, ReplacesLeftToRightWithoutRescanning) {
    struct Case {
        const char *text, *from, *to, *expected;
    };
    // In "aaaa" the pairs at positions 1 and 3 each become a; the resulting "aa" is not searched
    // again, or a single a would remain. An empty search text leaves the text unchanged.
    for (const Case c : {Case{"aaaa", "aa", "a", "aa"}, Case{"aa", "a", "aa", "aaaa"}, Case{"a.b.c", ".", "::", "a::b::c"},
                         Case{"abc", "x", "y", "abc"}, Case{"abc", "", "y", "abc"}, Case{"", "a", "b", ""},
                         Case{"abab", "ab", "", ""}})
        EXPECT_EQ(S(MString(c.text).Replace(MString(c.from), MString(c.to))), c.expected) << c.text;
    EXPECT_EQ(S(MString("a\\b\\c").Replace('\\', '/')), "a/b/c");
    const MString original("x-y");
    EXPECT_EQ(S(original.Replace('-', '+')), "x+y");
    EXPECT_EQ(S(original), "x-y");
}

TEST(MStringRepeat, RepeatsOrGivesTheEmptyText) {
    EXPECT_EQ(S(MString("ab").Repeat(3)), "ababab");
    EXPECT_EQ(S(MString("ab").Repeat(0)), "");
    EXPECT_EQ(S(MString("ab").Repeat(-2)), "");
    // Zero bytes times any count is still zero bytes, so even a huge count is accepted here.
    EXPECT_EQ(S(MString("").Repeat(1000000000)), "");
    // 4 * 2^29 is 2^31, one more than a 32-bit int can hold, so the size must be refused rather
    // than wrapped to a negative number.
    EXPECT_EQ(FailureOf([] { MString("abcd").Repeat(1 << 29); }), "84907528,Unknown Error");
}

TEST(MStringSimilarity, ScoresByBreaksBetweenTheTexts) {
    struct Case {
        const char *a, *b;
        int score;
    };
    // A score of 100 does not prove equality: "report" and "reports" reach it too. An empty text
    // scores 0 against a filled one but 100 against another empty one.
    for (const Case c : {Case{"abc", "abd", 89}, Case{"flaw", "lawn", 75}, Case{"ab", "abc", 96}, Case{"abc", "", 0},
                         Case{"", "abc", 0}, Case{"abc", "xyz", 0}, Case{"abc", "abc", 100}, Case{"", "", 100},
                         Case{"report", "reports", 100}})
        EXPECT_EQ(MString(c.a).Similarity(MString(c.b)), c.score) << c.a << " / " << c.b;
}

TEST(MStringNumbers, WritesIntegersExactly) {
    EXPECT_EQ(S(MString(0)), "0");
    EXPECT_EQ(S(MString(-42)), "-42");
    EXPECT_EQ(S(MString(4294967295ul)), "4294967295");
    // The lowest value has no positive counterpart in 64 bits, so a plain sign change before
    // writing the digits would overflow. The cast and the suffixes on the other lines select
    // different integer types.
    EXPECT_EQ(S(MString(static_cast<long>(INT64_MIN))), "-9223372036854775808");
    EXPECT_EQ(S(MString(9223372036854775807ll)), "9223372036854775807");
    EXPECT_EQ(S(MString(3000000000u)), "3000000000");
    // Even a one-digit number gets a 32-byte block.
    EXPECT_EQ(In::BlockSize(MString(7)), 32);
}

TEST(MStringNumbers, WritesDoublesWithNineDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // Nine digits count from the first nonzero one, and later places before the point become
    // zeros: 12345678901.5 keeps 123456789 and ends in 00. No zero is written before the point, no
    // exponent is used, and negative zero loses its sign.
    for (const Case c : {Case{0.0, "0"}, Case{-0.0, "0"}, Case{3.25, "3.25"}, Case{-0.5, "-.5"}, Case{0.05, ".05"},
                         Case{0.1, ".1"}, Case{1234567890.5, "1234567890"}, Case{100000000.5, "100000000"},
                         Case{12345678901.5, "12345678900"}, Case{2.0, "2"}, Case{-7e15, "-7000000000000000"},
                         Case{1.5, "1.5"}, Case{1e20, "100000000000000000000"}, Case{1.0 / 3, ".333333333"},
                         Case{1e-5, ".00001"}, Case{-2.75, "-2.75"},
                         // The scaled digits are truncated, not rounded.
                         Case{123.456, "123.455999"}})
        EXPECT_EQ(S(MString(c.value)), c.text) << c.value;
    const MString tiny(1e-300);
    EXPECT_GT(tiny.Length(), 300);  // longer than a number's usual block
    EXPECT_EQ(S(tiny.Left(5)), ".000");
    EXPECT_EQ(S(MString(1.0 / 0.0)), "INF");
    EXPECT_EQ(S(MString(-1.0 / 0.0)), "-INF");
    EXPECT_EQ(S(MString(std::numeric_limits<double>::quiet_NaN())), "NAN");
}

TEST(MStringNumbers, ReadsSignDigitsAndOneSeparator) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // The default 9 is no case's real value, so a 9 shows that the text was refused: for a leading
    // blank, trailing letters, an exponent or a second separator. A lone sign or separator passes
    // as 0, fractions are cut towards zero, and a number too large stops at INT64_MAX.
    for (const Case c : {Case{"", 9}, Case{"abc", 9}, Case{"12abc", 9}, Case{" 12", 9}, Case{"1.5.2", 9}, Case{"1e3", 9},
                         Case{"-", 0}, Case{"+7", 7}, Case{"3.99", 3}, Case{"-3.99", -3}, Case{"1,5", 1}, Case{",", 0},
                         Case{"0042", 42}, Case{"-9223372036854775808", INT64_MIN},
                         Case{"99999999999999999999", INT64_MAX}})
        EXPECT_EQ(MString(c.text).ToIntDef(9), c.value) << c.text;
    // As a double this default rounds up to 2^63, which is outside the 64-bit range, so the way
    // back has to clamp it.
    EXPECT_EQ(MString("").ToIntDef(INT64_MAX), INT64_MAX);
    // The default is 2^53 + 1, the first whole number a double cannot hold; it rounds to 2^53.
    EXPECT_EQ(MString("x").ToIntDef(9007199254740993), 9007199254740992);  // the default passes through a double
    EXPECT_EQ(MString("12").ToInt(), 12);
    EXPECT_EQ(MString("1.05").ToDouble(), 1.05);
    EXPECT_EQ(MString("0.1").ToDouble(), 0.1);
    // A comma serves as the separator like the point, and the digits before it may be missing.
    EXPECT_EQ(MString("-,25").ToDouble(), -0.25);
    EXPECT_EQ(MString("1 000").ToDouble(), 0.0);
    EXPECT_EQ(MString("").ToDouble(), 0.0);
    EXPECT_EQ(MString(MString(-2.75).view()).ToDouble(), -2.75);
}
