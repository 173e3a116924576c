// The pure pieces of the service: the command-file reader, the quick-erase
// rule, decimal parameters, the result file's name and the tray device.
#include "CommandDispatch.h"
#include "CommandFile.h"
#include "ResultFile.h"
#include "TrayDoor.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTextTest, LinesSplitAtTheFirstEqualsSignWithLowerCaseKeys) {
    // The first of two equal keys wins, a line without "=" is dropped, an empty key is kept, and
    // the byte 0x1a ends the text, which leaves "filter" empty.
    const CommandParams params = ParseCommandText("Action=Open\r\nDRIVE=a=b\n\nno pair\n=empty key\nDrive=second\nFilter=\x1aignored=1");
    EXPECT_EQ(params, (CommandParams{{"action", "Open"}, {"drive", "a=b"}, {"", "empty key"}, {"filter", ""}}));
}

TEST(CommandTextTest, ALineEndsAfter1024Characters) {
    const std::string first(1024, 'x');
    const CommandParams params = ParseCommandText("k=" + first + "\n");
    // "k=" takes 2 of the 1024 characters, so 1022 are left for the value.
    EXPECT_EQ(params.at("k"), first.substr(0, 1022));
    EXPECT_EQ(params.count("xx"), 0u) << "the rest has no \"=\"";
    // 1019 + 1 + 4 characters fill the first line, so "key=value" starts the next one.
    EXPECT_EQ(ParseCommandText(std::string(1019, 'p') + "=abcdkey=value").at("key"), "value");
}

TEST(CommandTextTest, QuickEraseIsAnyPieceOfItsList) {
    // "rue,o" passes because it spans two neighbouring words of the list, and the empty text
    // because it is a piece of any text.
    for (const char* quick : {"1", "yes", "YES", "true", "on", "enable", "set", "", "rue,o"}) EXPECT_TRUE(IsQuickErase(quick)) << quick;
    for (const char* full : {"0", "no", "false", "off", "2"}) EXPECT_FALSE(IsQuickErase(full)) << full;
}

TEST(CommandTextTest, DecimalParametersAreReadLikeAtol) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks are skipped, reading stops at the first non-digit, and a value outside int is
    // held at the nearer limit.
    for (const Case c : {Case{"12", 12}, Case{"  -7x", -7}, Case{"+3", 3}, Case{"x3", 0}, Case{"", 0}, Case{"99999999999", 2147483647},
                         Case{"-99999999999", -2147483647 - 1}})
        EXPECT_EQ(DecimalParameter(c.text), c.value) << c.text;
}

TEST(CommandTextTest, TheResultFileReplacesTheTextAfterTheLastDotOfTheName) {
    EXPECT_EQ(ResultFilePath("/tmp/cw/action.in"), "/tmp/cw/action.out");
    // The dot of the folder "cw.d" does not count.
    EXPECT_EQ(ResultFilePath("/tmp/cw.d/action"), "/tmp/cw.d/action.out");
    EXPECT_EQ(ResultFilePath("a.b.in"), "a.b.out");
}

TEST(CommandTextTest, TheTrayDeviceIsNamedByTheDriveUpToItsColon) {
    EXPECT_EQ(TrayDoorDevice(""), "/dev/cdrom");
    EXPECT_EQ(TrayDoorDevice("sr0:"), "/dev/sr0");
    EXPECT_EQ(TrayDoorDevice("sr1:/backup.cwa"), "/dev/sr1");
    EXPECT_EQ(TrayDoorDevice("../sda:"), "");
    EXPECT_EQ(TrayDoorDevice("..:"), "");
    // Only a wholly empty text means /dev/cdrom; an empty name before the colon names no device.
    EXPECT_EQ(TrayDoorDevice(":"), "");
}

}  // namespace
