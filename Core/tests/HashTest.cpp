// Hash texts: fixed for every run, so stored ones stay comparable.
#include "String/MStringHash.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;

namespace {

std::string Text(const MString& s) { return std::string(s.view()); }

}  // namespace

TEST(StringHash, TaggedTextOfTheDigest) {
    EXPECT_EQ(Text(Hash("abc")), "{H08A3E201:@01@@0H0L0B0?@@0F0F0O@M@801@O@B0}");
    EXPECT_EQ(Text(Hash("")), "{H08A3E201:D0M@<0I@?@00B0409@009@H0<0H020N0}");
    // Zero bytes inside the text count.
    EXPECT_EQ(Text(Hash(MString(std::string_view("a\0b", 3)))), "{H08A3E201:@0E@?@007@L03@A@O@;@F07@@040@0K@}");
    EXPECT_EQ(Hash(MString(std::string(100000, 'x'))).Length(), 44);
}

TEST(StringHash, HashesOnlyTheBytesAValueViews) {
    const MString whole("xabcx");
    const MString part = whole.SubString(2, 3);
    EXPECT_EQ(Text(Hash(part)), Text(Hash("abc")));
    EXPECT_EQ(Text(Hash(whole.SubString(3, 2))), "{H08A3E201:C@00?@E@M@9@;@H0@0O@9@=@00I@I@L0}");
}

TEST(StringHash, IsHashLooksOnlyForTheLeadingTag) {
    EXPECT_TRUE(IsHash("{H08A3E201:"));
    EXPECT_TRUE(IsHash("{H08A3E201:anything"));
    EXPECT_TRUE(IsHash(Hash("abc")));
    EXPECT_FALSE(IsHash("x{H08A3E201:"));
    EXPECT_FALSE(IsHash("{H08A3E201"));
    EXPECT_FALSE(IsHash(""));
}
