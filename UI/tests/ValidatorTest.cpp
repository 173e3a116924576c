// The setting validators.
#include "IO/MSystemTime.h"
#include "MSettingValidator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Feeds texts to the setting validators and compares what comes back. A validator does not refuse
// a text: it returns it as it is or puts a usable value in its place, such as today's date, the
// nearest bound or the default name. Most hold no state between calls, but the file name validator
// remembers a replaced default name for a while. The result is copied into a std::string before
// the returned temporary ends.
std::string Validated(ISettingValidator& validator, const char* text) {
    return std::string(validator.Validate(text).view());
}

std::string Today() { return std::string(Core::MSystemTime::CurrentLocal().DateString().view()); }

}  // namespace

TEST(Validators, TimesPassAndDatesOutOfRangeBecomeToday) {
    MSettingValidatorTime time;
    for (const char* text : {"12:30", "", "whenever"}) EXPECT_EQ(Validated(time, text), text);
    MSettingValidatorDate date;
    // The day is checked against 31 whatever the month, so February 31 passes, and so do single
    // digits. Years run from 1000 to 3000, both included.
    for (const char* text : {"2006-08-01", "2006-02-31", "2006-2-5", "1000-1-1", "3000-12-31"})
        EXPECT_EQ(Validated(date, text), text);
    // The last year is 2^32 + 2000 and would pass as 2000 if it were cut to 32 bits.
    for (const char* text : {"2006-13-01", "999-01-01", "2006-01-32", "2006-00-10", "3001-01-01", "2006/08/01", "", "word",
                             "2006-08", "4294969296-01-01"})
        EXPECT_EQ(Validated(date, text), Today()) << text;
}

TEST(Validators, NumbersAreBroughtIntoTheRange) {
    MSettingValidatorNumericRange range(1, 256);
    // Text that is no number gives the lower bound, and so does " 5" with its leading blank.
    const std::vector<std::pair<const char*, const char*>> table = {
        {"0", "1"}, {"300", "256"}, {"-5", "1"}, {"17", "17"}, {"word", "1"}, {"", "1"}, {" 5", "1"}, {"256", "256"}};
    for (const auto& [text, expected] : table) EXPECT_EQ(Validated(range, text), expected) << text;
    // With the bounds reversed the upper one has the last word: 7 is raised to 10, then cut to 5.
    MSettingValidatorNumericRange upsideDown(10, 5);
    EXPECT_EQ(Validated(upsideDown, "7"), "5");
    EXPECT_EQ(Validated(upsideDown, "x"), "5");
}

TEST(Validators, FileNamesGetTheExtensionAndLoseForbiddenCharacters) {
    MSettingValidatorFileName name("default", "BAK");
    // The extension is lowercased and replaces only the last one. An ending "bak" without its dot
    // counts as the extension too. The leading blank goes, while the one before the dot stays.
    const std::vector<std::pair<const char*, const char*>> table = {
        {"", "default.bak"},
        {"backup", "backup.bak"},
        {"backup.zip", "backup.bak"},
        {"my.backup.old", "my.backup.bak"},
        {"backupbak", "backup.bak"},
        {"a*b?c", "abc.bak"},
        {"x:/y\\z|<>\"", "xyz.bak"},
        {" backup ", "backup .bak"},
        {"tab\there", "tabhere.bak"},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(Validated(name, text), expected) << text;
    MSettingValidatorFileName any("default", "*");
    EXPECT_EQ(Validated(any, "report.txt"), "report.txt");
    // "*" leaves the extension alone, but forbidden characters still go.
    EXPECT_EQ(Validated(any, "re*port?.txt"), "report.txt");
    MSettingValidatorFileName none("default", "");
    EXPECT_EQ(Validated(none, "backup"), "backup.none");
    MSettingValidatorFileName later("default", "bak");
    later.SetExt("ZIP");
    EXPECT_EQ(Validated(later, "x"), "x.zip");
}

// After the default name changed, the next validation of a name that still
// holds the old one renames it; after a pause of more than 500 ms the old
// name is forgotten.
TEST(Validators, ANewDefaultNameRenamesOnceThenIsForgotten) {
    MSettingValidatorFileName name("Daily", "bak");
    name.SetDefaultName("Weekly");
    EXPECT_EQ(Validated(name, "Daily.bak"), "Weekly.bak");
    // Just over the limit of 500 ms, so the old name is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    EXPECT_EQ(Validated(name, "Daily.bak"), "Daily.bak");
    EXPECT_EQ(Validated(name, "Daily.bak"), "Daily.bak");

    MSettingValidatorFileName same("Daily", "bak");
    same.SetDefaultName("Daily");  // no new name: nothing to rename from
    EXPECT_EQ(Validated(same, "Daily.bak"), "Daily.bak");
    MSettingValidatorFileName other("Other", "bak");
    other.SetDefaultName("Next");
    EXPECT_EQ(Validated(other, "Other.bak"), "Next.bak");
    EXPECT_EQ(Validated(other, "Other.bak"), "Next.bak");  // within 500 ms of the last step
}

TEST(Validators, SizesThatReadAsNothingBecomeAuto) {
    MSettingValidatorSize size;
    // A text that reads as zero becomes "auto"; any other size comes back as typed, unit included.
    const std::vector<std::pair<const char*, const char*>> table = {
        {"auto", "auto"}, {"0", "auto"}, {"", "auto"}, {"none", "auto"}, {"650 MB", "650 MB"}, {"4096", "4096"}};
    for (const auto& [text, expected] : table) EXPECT_EQ(Validated(size, text), expected) << text;
}
