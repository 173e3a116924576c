// Lines of "cairnstow.log" as the status pages show them.
#include "LogLine.h"

#include "String/MRegEx.h"

#include <gtest/gtest.h>

using namespace JobStatus;

namespace {

// One log line with the page kind and job name it is read for, then the row expected from it. When
// shown is false the last five texts are left empty and are not compared.
struct LineCase {
    const char* label;
    const char* line;
    const char* kind;
    const char* job;
    bool shown;
    const char* type;
    const char* code;
    const char* place;
    const char* text;
    const char* time;
};

class LogLineCase : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineCase, GivesTheRowOrIsSkipped) {
    const LineCase& c = GetParam();
    LogRow row;
    ASSERT_EQ(ShownLogRow(c.line, c.kind, c.job, row), c.shown);
    // A skipped line gives no row to compare, so the case ends with the return value checked
    // above.
    if (!c.shown) return;
    EXPECT_EQ(row.type, c.type);
    EXPECT_EQ(row.code, c.code);
    EXPECT_EQ(row.place, c.place);
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.time, c.time);
}

// Three cases share this line and differ in the kind and job they ask for, so those two arguments
// alone decide between a row and a skip. The place keeps the log's spelling, "weekly", even when
// the job asked for is "Weekly".
constexpr char kErrorLine[] = "2024-01-01 10:00:00,weekly,BACKUP ERROR(907): 12345678,Error: disk full";

// The label becomes the last part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineCase,
    ::testing::Values(
        // The function ids and "Error: " go; the blank after the colon stays.
        LineCase{"AnErrorOfTheJobInOtherLetterCase", kErrorLine, "backup", "Weekly", true, "Error", "907", "weekly",
                 " disk full", "2024-01-01 10:00:00"},
        LineCase{"TheRestorePageSkipsBackupLines", kErrorLine, "restore", "weekly", false, "", "", "", "", ""},
        LineCase{"AnotherJobIsSkipped", kErrorLine, "backup", "Daily", false, "", "", "", "", ""},
        // A job name may hold commas: the place ends at the last comma before "): ".
        LineCase{"AJobNameWithCommas", "2024-01-01 10:00:01,Home, photos, 2024,BACKUP STATUS(100): Backup Started",
                 "backup", "Home, photos, 2024", true, "Status", "100", "Home, photos, 2024", " Backup Started",
                 "2024-01-01 10:00:01"},
        LineCase{"AMessageWithCommasKeepsItsPlace",
                 "2024-01-01 10:00:02,Home,RESTORE WARNING(12): 5 files, 3 folders", "restore", "home", true,
                 "Warning", "12", "Home", " 5 files, 3 folders", "2024-01-01 10:00:02"},
        // A first comma at position 11 or later ends the message; at 10 or before it stays.
        LineCase{"ALateFirstCommaCutsTheMessage",
                 "t,Home,BACKUP WARNING(3): Unable to read /data/a, skipped", "backup", "Home", true, "Warning", "3",
                 "Home", " Unable to read /data/a", "t"},
        LineCase{"AnEarlyFirstCommaStays", "t,Home,BACKUP WARNING(3): 12345678, Skipped, 2 left", "backup", "Home",
                 true, "Warning", "3", "Home", " Skipped, 2 left", "t"},
        LineCase{"ASeparatorLineIsSkipped", "____________________", "backup", "", false, "", "", "", "", ""},
        LineCase{"AnEmptyLineIsSkipped", "   \r", "backup", "", false, "", "", "", "", ""},
        LineCase{"ALineWithoutCommasIsSkipped", "BACKUP ERROR(1): nothing", "backup", "Home", false, "", "", "", "",
                 ""},
        LineCase{"BlanksAndTheLineEndAreTrimmed", "  t,Home,BACKUP ERROR(1): gone\r\n", "backup", "Home", true,
                 "Error", "1", "Home", " gone", "t"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

// The function ids go as replacing the regular expression "(\d{8}[, ]*)+"
// by nothing takes them out, and every "Error: " after them.
TEST(LogLineMessage, LosesItsIdsAsTheRegularExpressionTakesThem) {
    // For example " 11111111, 22222222 ,,Error: at 1234567890 x" becomes " at 90 x": the two ids
    // go with their commas and blanks, then the first eight of the ten digits. Taking "Error: "
    // out of " ErrError: or: y" joins the rest to " Error: y", so both sides must treat that new
    // one alike.
    const char* const messages[] = {" 12345678,Error: disk full", " 11111111, 22222222 ,,Error: at 1234567890 x",
                                    " 9123456789 and 1234567 and 00000000", " ErrError: or: y", "12345678",
                                    " a12345678b 87654321,  ,c", " Error: Error: 12345678Error: z"};
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        LogRow row;
        // The message follows the colon directly. "12345678" has no blank before it and still has
        // to give a row, with an empty text.
        ASSERT_TRUE(ShownLogRow(std::string("t,Home,BACKUP ERROR(1):") + message, "backup", "Home", row));
        std::string expected(
            Core::MRegEx("(\\d{8}[, ]*)+").Replace(message, "").Replace(Core::MString("Error: "), "").view());
        // find counts from 0, so index 10 is the eleventh character. The cut comes after the ids
        // are gone, on the text as it will be shown.
        if (const size_t comma = expected.find(','); comma != std::string::npos && comma >= 10) expected.resize(comma);
        EXPECT_EQ(row.text, expected);
    }
}

// A type other than the three known ones gets -1, no image, rather than that of a neighbour.
TEST(LogLineImage, ByTheRowsType) {
    EXPECT_EQ(LogRowImage("Status"), 0);
    EXPECT_EQ(LogRowImage("Warning"), 1);
    EXPECT_EQ(LogRowImage("Error"), 2);
    EXPECT_EQ(LogRowImage("Info"), -1);
}

}  // namespace
