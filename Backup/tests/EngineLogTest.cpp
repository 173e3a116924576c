/*
 * Tests the exact text of the engine's logs: event lines and plain lines in cairnstow.log, debug
 * lines in backup.log and job records in jobs.log. Most tests write an entry and then read the
 * file back from the test process's log folder, while the formatting functions are also checked
 * directly with fixed values. The logger and the run flags are shared by the whole process, so a
 * test that changes them sets them back.
 */
#include "BackupTestSupport.h"
#include "EngineLog.h"
#include "JobText.h"
#include "RunFlags.h"

#include "Platform/System.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <ostream>
#include <regex>
#include <string>

namespace {

using BackupTest::LogLines;
using Core::MString;

// The last line of a log in the log folder.
std::string LastLine(const std::string& name) {
    // Gives empty text for a missing or empty log, so a test fails on its comparison and not on
    // back() of an empty vector.
    const auto lines = LogLines(name);
    return lines.empty() ? std::string() : lines.back();
}

// The local time at the start of an event line.
const std::regex kEventTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

// One event and the line expected for it. The tail is what follows the 19 characters of local
// time, which differ from run to run and are only matched by pattern.
struct EventCase {
    const char* name;
    const char* tag;
    EventType type;
    int code;
    const char* text;
    const char* tail;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class EngineEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EngineEventTest, WritesTheLineByteForByte) {
    const EventCase& c = GetParam();
    GetRunFlags().logTag = MString(c.tag);
    LogEvent("daily", c.type, c.code, c.text);
    // The tag is global, so it is cleared at once, before an assertion can leave the test.
    GetRunFlags().logTag = MString("");
    const std::string line = LastLine("cairnstow.log");
    // substr throws when it starts past the end, so a line that is too short must stop the test
    // here.
    ASSERT_GE(line.size(), 19u);
    EXPECT_TRUE(std::regex_match(line.substr(0, 19), kEventTime)) << line;
    EXPECT_EQ(line.substr(19), c.tail);
}

// An empty tag still leaves the blank before the type. In the last case the line feed and the
// escape character become visible text and the backslash is doubled, so that written escapes stay
// distinct from real ones; the tab goes through unchanged. A name with a line feed thus cannot
// start a log line of its own.
INSTANTIATE_TEST_SUITE_P(
    Types, EngineEventTest,
    ::testing::Values(
        EventCase{"Status", "BACKUP", EventType::Status, 166, "Backup Started [To: /t]",
                  ",daily,BACKUP STATUS(166): Backup Started [To: /t]"},
        EventCase{"Warning", "RESTORE", EventType::Warning, 550, "Job Cancelled by User",
                  ",daily,RESTORE WARNING(550): Job Cancelled by User"},
        EventCase{"Error", "BACKUP", EventType::Error, 763, "Unable to write to target location",
                  ",daily,BACKUP ERROR(763): Unable to write to target location"},
        EventCase{"EmptyTag", "", EventType::Error, 251, "A Backup Job Is Already Running",
                  ",daily, ERROR(251): A Backup Job Is Already Running"},
        EventCase{"ControlCharactersEscaped", "BACKUP", EventType::Warning, 500,
                  "Left out, a dangling link: /src/line\nfeed\t\x1b[1m\\x",
                  ",daily,BACKUP WARNING(500): Left out, a dangling link: /src/line\\nfeed\t\\x1b[1m\\\\x"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(EngineLogTest, ModeCodesFollowTheFirstLetter) {
    // The mode's first letter is added to the base as its character code: 'B' is 66, so 100 gives
    // 166, and 'R' is 82, which gives 182.
    EXPECT_EQ(ModeEventCode("Backup", 100), 166);
    EXPECT_EQ(ModeEventCode("Restore", 100), 182);
    EXPECT_EQ(ModeEventCode("Verify", 200), 286);
    EXPECT_EQ(ModeEventCode("Unknown", 922), 1007);
    EXPECT_EQ(ModeEventCode("Backup", 974), 1040);
}

TEST(EngineLogTest, PlainLinesHaveNoFrame) {
    LogPlainLine("_ Loading Job File...");
    EXPECT_EQ(LastLine("cairnstow.log"), "_ Loading Job File...");
}

TEST(LoggerTest, PrefixHoldsIdsAndTime) {
    EXPECT_EQ(Logger::Line(1234, 568, 20, 14, 9, 123, "Starting job daily.xml, verify=0, rule_id="),
              "(1234|0568) 20:14:09:123 | Starting job daily.xml, verify=0, rule_id=\r\n");
    // Ids are padded to four digits but never cut, so 123456 keeps all six; milliseconds are
    // padded to three.
    EXPECT_EQ(Logger::Line(123456, 7, 0, 0, 0, 5, "x"), "(123456|0007) 00:00:00:005 | x\r\n");
    EXPECT_EQ(Logger::Line(1, 2, 0, 0, 0, 0, "Pausing watchdog because of lengthy op a\nb"),
              "(0001|0002) 00:00:00:000 | Pausing watchdog because of lengthy op a\\nb\r\n");
}

TEST(LoggerTest, LogWritesToBackupLogInTheLogFolder) {
    Logger& log = Logger::GetInstance();
    EXPECT_EQ(log.Path(), BackupTest::LogFolder() + "/backup.log");
    log.Log("Starting job %s, verify=%d, rule_id=%s", "Daily Backup.xml", 5, "");
    const std::string line = LastLine("backup.log");
    // The ids and the time vary, so only their shape is checked. Reading the lines has already
    // removed the CR LF.
    const std::regex expected(R"(\(\d{4,}\|\d{4,}\) \d\d:\d\d:\d\d:\d{3} \| Starting job Daily Backup\.xml, verify=5, rule_id=)");
    EXPECT_TRUE(std::regex_match(line, expected)) << line;
    char processId[32];
    // Ties the first number of the prefix to this process's id, which the pattern above cannot do.
    std::snprintf(processId, sizeof processId, "(%04d|", Core::Platform::CurrentProcessId());
    EXPECT_EQ(line.find(processId), 0u) << line;
}

TEST(LoggerTest, OverlongLinesAreCutAndStillEndWithCrLf) {
    Logger::GetInstance().Log("%s", std::string(3000, 'x').c_str());
    const std::string text = CoreTest::ReadFile(BackupTest::LogFolder() + "/backup.log");
    // The search starts one character before the final CR LF, so it finds the end of the line
    // before. Without one, the long line is the first in the file and starts at 0.
    const size_t previousEnd = text.rfind("\r\n", text.size() - 3);
    const size_t start = previousEnd == std::string::npos ? 0 : previousEnd + 2;
    const std::string line = text.substr(start);
    // The limit counts the CR LF as well, so the text is cut early enough to leave room for it.
    EXPECT_EQ(line.size(), Logger::kLineLimit);
    EXPECT_EQ(line.substr(line.size() - 3), "x\r\n");
}

TEST(LoggerTest, OverlongPathIsRefused) {
    Logger& log = Logger::GetInstance();
    // A refused name empties the path instead of keeping the old one, so logging stops until a
    // usable name is set.
    log.SetFile(MString(std::string(1100, 'n').c_str()));
    EXPECT_EQ(log.Path(), "");
    log.Log("dropped");  // must not write anywhere, nor crash
    // The logger is one object for the whole process; without this, later tests would write to no
    // file.
    log.SetFile("backup.log");
    EXPECT_EQ(log.Path(), BackupTest::LogFolder() + "/backup.log");
}

TEST(JobRecordTest, RecordHoldsTheSessionAndTheJobWithPasswordsMasked) {
    // The job holds one password scrambled and one plain, as both must be masked.
    const MString scrambled = JobText::Scramble("s3cret", 8);
    // The lines end in LF, CR LF, a lone CR and, at the last one, nothing. The record is expected
    // to end all of them in CR LF.
    const std::string job = std::string("<node name=\"Daily\">\n") +
                            "  <node name=\"Password\" value=\"" + std::string(scrambled.view()) + "\"/>\r\n" +
                            "  <node name=\"ZipPassword\" value=\"plainpw\">\r" +
                            "  </node>\r\n" + "  <node name=\"Location\" value=\"file:///t\"/>\r\n" + "</node>";
    // The values of Password and ZipPassword become three stars whatever their length, while other
    // values such as Location stay readable.
    const std::string expected = std::string(76, '_') + "\r\n" + "_ Session 12345678 Started\r\n" +
                                 "<node name=\"Daily\">\r\n" + "  <node name=\"Password\" value=\"***\"/>\r\n" +
                                 "  <node name=\"ZipPassword\" value=\"***\">\r\n" + "  </node>\r\n" +
                                 "  <node name=\"Location\" value=\"file:///t\"/>\r\n" + "</node>\r\n";
    EXPECT_EQ(JobRecord(12345678, job), expected);

    WriteJobRecord(12345678, job);
    const std::string log = CoreTest::ReadFile(BackupTest::LogFolder() + "/jobs.log");
    // The log may hold other records, so the expected one is searched for and not compared with
    // the whole file.
    EXPECT_NE(log.find(expected), std::string::npos);
    // The scrambled form is checked along with the plain ones, since masking has to remove that
    // too.
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("plainpw"), std::string::npos);
    EXPECT_EQ(log.find(std::string(scrambled.view())), std::string::npos);
}

}  // namespace
