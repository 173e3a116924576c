#include "IO/FileAttributes.h"
#include "IO/OpenMode.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;

namespace {

struct LetterCase {
    uint32_t bits;
    const char* letters;
};

}  // namespace

TEST(AttributeLetters, EachBitHasItsLetterInTableOrder) {
    const LetterCase cases[] = {
        {0x20, "a"},  {0x800, "c"}, {0x4000, "e"}, {0x10, "d"}, {0x2, "h"},
        {0x80, "n"},  {0x1000, "o"}, {0x1, "r"},   {0x4, "s"},  {0x100, "t"},
        {0x20 | 0x2 | 0x1, "ahr"},
        {0x4000 | 0x1000 | 0x800 | 0x100 | 0x80 | 0x20 | 0x10 | 0x4 | 0x2 | 0x1, "acedhnorst"},
        {0, ""},
    };
    for (const LetterCase& c : cases) {
        EXPECT_EQ(std::string(AttribLetters(c.bits).view()), c.letters) << std::hex << c.bits;
        EXPECT_EQ(AttribBits(c.letters), c.bits) << c.letters;
    }
}

TEST(AttributeLetters, TextIsReadInAnyOrderAndForeignBitsAndLettersAreIgnored) {
    EXPECT_EQ(AttribBits("rha"), AttribBits("ahr"));
    EXPECT_EQ(AttribBits("rrhha"), 0x23u);
    EXPECT_EQ(AttribBits("xyz-AHR 9"), 0u);
    EXPECT_EQ(AttribBits("d!"), 0x10u);
    EXPECT_EQ(std::string(AttribLetters(0x8 | 0x40 | 0x10000 | 0x10).view()), "d");
}

TEST(OpenModeText, SplitsAtTheFirstDashAndTheRestAtItsFirstDash) {
    struct Case {
        const char* mode;
        const char* main;
        const char* attrib;
        const char* flags;
    } cases[] = {
        {"r", "r", "", ""},           {"cwo", "cwo", "", ""},     {"wa", "wa", "", ""},
        {"cwo-h", "cwo", "h", ""},    {"cwo-hr-td", "cwo", "hr", "td"},
        {"r--s", "r", "", "s"},       {"w-a-b-c", "w", "a", "b-c"}, {"", "", "", ""},
        {"-", "", "", ""},            {"--", "", "", ""},
    };
    for (const Case& c : cases) {
        const OpenMode mode(c.mode);
        EXPECT_EQ(std::string(mode.text.view()), c.mode);
        EXPECT_EQ(std::string(mode.mainLetters.view()), c.main) << c.mode;
        EXPECT_EQ(std::string(mode.attribLetters.view()), c.attrib) << c.mode;
        EXPECT_EQ(std::string(mode.flagLetters.view()), c.flags) << c.mode;
    }
}

TEST(OpenModeText, LettersMeanDifferentThingsInEachPart) {
    // "r", "o" and "d" are main letters and flag letters, "a" and "r" also
    // attribute letters: each part is read on its own.
    const OpenMode flagsOnly("w--rod");
    EXPECT_TRUE(flagsOnly.write);
    EXPECT_FALSE(flagsOnly.read);
    EXPECT_FALSE(flagsOnly.replace);
    EXPECT_FALSE(flagsOnly.folder);
    EXPECT_EQ(flagsOnly.attributes, 0u);
    EXPECT_TRUE(flagsOnly.randomAccess);
    EXPECT_TRUE(flagsOnly.overlapped);
    EXPECT_TRUE(flagsOnly.deleteOnClose);

    const OpenMode attribOnly("cw-ar");
    EXPECT_FALSE(attribOnly.read);
    EXPECT_FALSE(attribOnly.append);
    EXPECT_EQ(attribOnly.attributes, Attrib::Archive | Attrib::ReadOnly);
    EXPECT_FALSE(attribOnly.randomAccess);

    const OpenMode all("rwcoaBd-h-tonrsdb");
    EXPECT_TRUE(all.read && all.write && all.create && all.replace && all.append && all.ownerRights && all.folder);
    EXPECT_EQ(all.attributes, Attrib::Hidden);
    EXPECT_TRUE(all.writeThrough && all.overlapped && all.noBuffering && all.randomAccess && all.sequentialScan &&
                all.deleteOnClose && all.backupSemantics);
}

TEST(OpenModeText, CreationRules) {
    struct Case {
        const char* mode;
        bool read, createsMissing, failsIfExists, truncates, appends, createsFolder;
    } cases[] = {
        {"r", true, false, false, false, false, false},
        {"cwo", false, true, false, true, false, false},  // o wins over c
        {"wa", false, false, false, false, true, false},
        {"w", false, false, false, false, false, false},
        {"cw", false, true, true, false, false, false},
        {"ow", false, true, false, true, false, false},
        {"dc", false, true, true, false, false, true},
        {"d", false, false, false, false, false, false},  // d needs c
    };
    for (const Case& c : cases) {
        const OpenMode mode(c.mode);
        EXPECT_EQ(mode.read, c.read) << c.mode;
        EXPECT_EQ(mode.CreatesMissing(), c.createsMissing) << c.mode;
        EXPECT_EQ(mode.FailsIfExists(), c.failsIfExists) << c.mode;
        EXPECT_EQ(mode.replace, c.truncates) << c.mode;
        EXPECT_EQ(mode.append, c.appends) << c.mode;
        EXPECT_EQ(mode.CreatesFolder(), c.createsFolder) << c.mode;
    }
}
