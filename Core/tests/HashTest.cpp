// Hash texts: fixed for every run, so stored ones stay comparable.
#include "String/MString.h"

#include "MStringInspect.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;

using CoreTest::Text;


// Each text is 44 characters long: an 11 character tag, 32 characters of digest and the closing
// brace. The length stays the same for an empty text and for 100000 bytes.
TEST(StringHash, TaggedTextOfTheDigest) {
    EXPECT_EQ(Text(MString("abc").Hash()), "{H08A3E201:@01@@0H0L0B0?@@0F0F0O@M@801@O@B0}");
    EXPECT_EQ(Text(MString("").Hash()), "{H08A3E201:D0M@<0I@?@00B0409@009@H0<0H020N0}");
    // Zero bytes inside the text count.
    EXPECT_EQ(Text(MString(std::string_view("a\0b", 3)).Hash()), "{H08A3E201:@0E@?@007@L03@A@O@;@F07@@040@0K@}");
    EXPECT_EQ(MString(std::string(100000, 'x')).Hash().Length(), 44);
}

// SubString counts from 1, so (2, 3) of "xabcx" is "abc" and (3, 2) is "bc". Bytes of the larger
// text outside the part must not reach the digest.
TEST(StringHash, HashesOnlyTheBytesAValueViews) {
    const MString whole("xabcx");
    const MString part = whole.SubString(2, 3);
    EXPECT_EQ(Text(part.Hash()), Text(MString("abc").Hash()));
    EXPECT_EQ(Text(whole.SubString(3, 2).Hash()), "{H08A3E201:C@00?@E@M@9@;@H0@0O@9@=@00I@I@L0}");
}

// Neither the digest nor the closing brace is checked, but the tag must be complete, colon
// included, and stand at the start.
TEST(StringHash, IsHashLooksOnlyForTheLeadingTag) {
    EXPECT_TRUE(MString("{H08A3E201:").IsHash());
    EXPECT_TRUE(MString("{H08A3E201:anything").IsHash());
    EXPECT_TRUE(MString("abc").Hash().IsHash());
    EXPECT_FALSE(MString("x{H08A3E201:").IsHash());
    EXPECT_FALSE(MString("{H08A3E201").IsHash());
    EXPECT_FALSE(MString("").IsHash());
}
