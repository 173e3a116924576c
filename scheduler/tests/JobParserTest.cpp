// Reading job files into live schedules: accepting, keeping, replacing and
// removing, on files the editor saves and on files written by hand.
#include "JobParser.h"
#include "ScheduleTestSupport.h"
#include "Schedule_Manager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace {

using SchedTest::DailySchedule;
using SchedTest::JobNodes;
using SchedTest::Lines;
using SchedTest::SaveJob;
using CoreTest::WriteFile;

// Writes job files, reads them with JobParser and checks which schedules Schedule_Manager then
// holds for each path. SaveJob writes a file from a list of nodes, while WriteFile takes text made
// by hand, for forms the editor would not save. A second read of a path is judged against the
// schedules the first one left, so the order of saves and reads inside a test matters. The manager
// is a single instance for the whole process, which is why the fixture shuts it down after each
// test. The captured lines tell apart results that leave the same schedules behind.
JobNodes Join(JobNodes a, const JobNodes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A whole job as the editor has it: schedules and the rest.
JobNodes Job(const JobNodes& schedules) {
    // The nodes beside the schedules are there to be ignored; BackupType, for one, must not turn
    // up as an option.
    return Join(schedules, {{"Settings/Backup/BackupType", "Normal"}, {"Sources/include/home", ""},
                            {"Targets/001/Location", "/backup"}, {"LastRun", "2026-12-01 10:00:00"}});
}

// The hand-written text of one schedule node with these settings.
std::string Node(const std::string& id, const std::vector<std::pair<std::string, std::string>>& settings) {
    // Names and values go in as they are, without escaping, so a caller has to pass them in the
    // form the file should hold.
    std::string text = "    <node name=\"" + id + "\">\r\n";
    for (const auto& [name, value] : settings) text += "      <node name=\"" + name + "\" value=\"" + value + "\"/>\r\n";
    return text + "    </node>\r\n";
}

std::string JobText(const std::string& schedules, const std::string& after = "") {
    return "<node name=\"hand\">\r\n  <node name=\"Schedule\">\r\n" + schedules + "  </node>\r\n" + after + "</node>\r\n";
}

// The tests rely on the order: Args has to stay first and Weekdays last, since they change the
// list through its first and last entries.
const std::vector<std::pair<std::string, std::string>> kRequired = {
    {"Args", "hand.xml -r001"}, {"BeginDate", "2000-01-01"}, {"EndDate", "2100-01-01"},
    {"StartTime", "10:00:00"}, {"Type", "Daily"}, {"Weekdays", "1"}};

// Each test gets a folder of its own, but the captured lines and the manager are shared, hence the
// clearing before and the shutdown after.
class JobParserTest : public ::testing::Test {
protected:
    void SetUp() override { SchedTest::ClearLines(); }
    void TearDown() override { Schedule_Manager::instance()->shutdown(); }

    // Each read uses a new parser, so whatever links one read to the next is kept by the manager.
    int Read(const std::string& path) { return JobParser().open(path.c_str()); }
    std::vector<Schedule*> Live(const std::string& path) { return Schedule_Manager::instance()->schedules_of(path); }
    // Finds the text anywhere in the lines; a line break at its end also pins where the message
    // stops.
    bool Said(const std::string& line) { return Lines().find(line) != std::string::npos; }

    CoreTest::TempFolder folder;
    // Must stay below folder, which has to be built before this initializer uses it.
    const std::string path = folder / "Daily.xml";
};

TEST_F(JobParserTest, SavedJobGivesItsScheduleAsItsOwner) {
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::OnEndElement() New Job [001] in File [" + path + "]\n")) << Lines();
    const auto live = Live(path);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_STREQ(live[0]->GetOption("id"), "001");
    EXPECT_STREQ(live[0]->GetOption("type"), "Daily");
    EXPECT_STREQ(live[0]->GetOption("args"), "Daily.xml -r001");
    EXPECT_STREQ(live[0]->GetOption("weekends"), "1");
    EXPECT_STREQ(live[0]->GetOption("jobfile"), path.c_str());
    EXPECT_EQ(live[0]->GetOption("backuptype"), nullptr) << "nothing is taken from Settings";
    // The schedule takes its owner from the file, and this process has just written that.
    EXPECT_EQ(live[0]->owner(), ::getuid());
    EXPECT_TRUE(Said("Schedule::activate() [" + std::string(live[0]->unique_id()) + "] " + path + "\n"));
}

TEST_F(JobParserTest, UnchangedKeepsGainedKeysKeepAndChangedValuesReplace) {
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    Schedule* first = Live(path).at(0);

    // Saving the same content again rewrites the file, so it is the settings that decide and not
    // the act of saving.
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::OnEndElement() - NO Job Change [001] in File [" + path + "]\n"));
    // The running schedule has no CompletionDate. As with OptionList::Equals asked of the running
    // list, a key that only the file has is no change.
    SaveJob(path, Job(Join(DailySchedule("001", "Daily"), {{"Schedule/001/CompletionDate", "2026-12-15"}})));
    ASSERT_EQ(Read(path), 0);
    // Comparing pointers proves that the same object lives on; a fresh schedule with equal
    // settings would fail here.
    EXPECT_EQ(Live(path), std::vector<Schedule*>{first});
    EXPECT_EQ(SchedTest::CountLines("New Job [001]"), 1);

    SaveJob(path, Job(DailySchedule("001", "Daily", "11:00:00")));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::OnEndElement() - Job Change [001] in File [" + path + "]\n"));
    // A replacement writes its change line and then counts as a new job, which makes two in all.
    EXPECT_EQ(SchedTest::CountLines("New Job [001]"), 2);
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("starttime"), "11:00:00");
}

TEST_F(JobParserTest, ANewRunRecordOfAScheduleThatHadOneKeepsItRunning) {
    // The service read the file after an earlier run: its schedule holds
    // the records of that run, and each later run rewrites them.
    const auto ranAt = [](const char* date, const char* time) {
        // The three records follow the settings, with LastRun made of the other two, such as
        // "2026-12-14 10:00:02".
        return Job(Join(DailySchedule("001", "Daily"),
                        {{"Schedule/001/CompletionDate", date}, {"Schedule/001/CompletionTime", time},
                         {"Schedule/001/LastRun", std::string(date) + " " + time}}));
    };
    SaveJob(path, ranAt("2026-12-14", "10:00:02"));
    ASSERT_EQ(Read(path), 0);
    Schedule* first = Live(path).at(0);
    // Now the running schedule does hold these keys, and their values differ from the file's.
    // Comparing them like settings would replace the schedule after each run, so the records must
    // be left out.
    SaveJob(path, ranAt("2026-12-15", "10:00:03"));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::OnEndElement() - NO Job Change [001] in File [" + path + "]\n")) << Lines();
    EXPECT_EQ(Live(path), std::vector<Schedule*>{first});
    EXPECT_EQ(SchedTest::CountLines("New Job [001]"), 1);
}

TEST_F(JobParserTest, IdsAreRemovedOnlyOnAnExactMatch) {
    // 001 and 1 are the same number, and one is the tail of the other. Comparing ids as numbers or
    // as parts of a text would keep 1 alive after it has left the file.
    SaveJob(path, Job(Join(DailySchedule("001", "Daily"), DailySchedule("1", "Daily"))));
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Live(path).size(), 2u);
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::open() removing schedule [1] of [" + path + "]\n")) << Lines();
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("id"), "001");
}

TEST_F(JobParserTest, NoScheduleLeftReleasesAllButAReadErrorReleasesNone) {
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    // The text breaks off with three nodes still open, like a file caught half written.
    WriteFile(path, "<node name=\"Daily\">\r\n  <node name=\"Schedule\">\r\n    <node name=\"001\">\r\n");
    EXPECT_EQ(Read(path), kNotWellFormed);
    // Schedules may be dropped only after a complete read; otherwise a damaged file would stop a
    // job that was running well.
    EXPECT_EQ(Live(path).size(), 1u);
    EXPECT_EQ(Read(folder / "missing.xml"), ENOENT);
    // This file is well formed, but its schedule has only a Type and is not accepted. The read
    // succeeds with nothing to keep, so the old 001 goes.
    SaveJob(path, Job({{"Schedule/001/Type", "Daily"}}));
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Live(path).empty());
    EXPECT_TRUE(Said("JobParser::open() removing schedule [001] of [" + path + "]\n"));
}

TEST_F(JobParserTest, ScheduleNodesNeedTheFiveSettingsOnceEach) {
    auto doubled = kRequired;
    doubled.back() = {"Type", "Weekly"};  // two Type, no Weekdays: six required children
    doubled.emplace_back("Weekdays", "1");
    auto missing = kRequired;
    missing.erase(missing.begin());  // no Args
    // 001 has Type twice, 002 lacks Args and 003 is complete. The read still returns 0: a node
    // that does not qualify is passed over without failing the file or the nodes after it.
    WriteFile(path, JobText(Node("001", doubled) + Node("002", missing) + Node("003", kRequired)));
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("id"), "003");
}

// Where the Schedule node stands among a job's other nodes: first, as the
// editor and the engine write them (by name), or after the others, as a
// person writes a job by hand. The other subtrees hold nodes that look like
// schedules (a selected folder named "Schedule", settings named like a
// schedule's); none of them is taken.
struct NodeOrder {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Each entry must be a key of the map in the test, whose at() throws on an unknown name.
    std::vector<const char*> nodes;  // the root's children in file order
};
// GoogleTest finds this function through the type's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const NodeOrder& order, std::ostream* out) { *out << order.name; }

class ScheduleNodePlace : public JobParserTest, public ::testing::WithParamInterface<NodeOrder> {};

TEST_P(ScheduleNodePlace, TheScheduleIsReadAndNothingElse) {
    // Each look-alike carries a full set of required settings under an id of its own, 002 to 005.
    // One taken by mistake would therefore be accepted and show up as an extra schedule.
    const std::map<std::string, std::string> nodes = {
        {"Schedule", "  <node name=\"Schedule\">\r\n" + Node("001", kRequired) + "  </node>\r\n"},
        {"Sources", "  <node name=\"Sources\">\r\n    <node name=\"include\">\r\n      <node name=\"file:///\">\r\n"
                    "        <node name=\"Schedule\">\r\n" + Node("002", kRequired) +
                    "        </node>\r\n      </node>\r\n    </node>\r\n  </node>\r\n"},
        {"Targets", "  <node name=\"Targets\">\r\n" + Node("003", kRequired) + "  </node>\r\n"},
        {"Settings", "  <node name=\"Settings\">\r\n    <node name=\"Schedule\">\r\n" + Node("004", kRequired) +
                     "    </node>\r\n  </node>\r\n"},
        {"Notes", "  <node name=\"Notes\">\r\n" + Node("005", kRequired) + "  </node>\r\n"},
        {"LastRun", "  <node name=\"LastRun\" value=\"2026-12-01 10:00:00\"/>\r\n"},
    };
    std::string text = "<node name=\"hand\">\r\n";
    // The parameter sets the order in the file; the map, sorted by key, serves only for lookup.
    for (const char* node : GetParam().nodes) text += nodes.at(node);
    WriteFile(path, text + "</node>\r\n");
    ASSERT_EQ(Read(path), 0);
    const auto live = Live(path);
    ASSERT_EQ(live.size(), 1u) << text << Lines();
    EXPECT_STREQ(live[0]->GetOption("id"), "001");
    EXPECT_STREQ(live[0]->GetOption("args"), "hand.xml -r001");
    EXPECT_STREQ(live[0]->GetOption("weekdays"), "1");
    EXPECT_TRUE(Said("JobParser::OnEndElement() New Job [001] in File [" + path + "]\n")) << Lines();
}

// Look-alikes before the Schedule node show that passing through them leaves nothing behind; those
// after it show that taking stops where the node ends. The function at the end names each test
// after its order.
INSTANTIATE_TEST_SUITE_P(
    Orders, ScheduleNodePlace,
    ::testing::Values(NodeOrder{"AsTheEditorSaves", {"LastRun", "Schedule", "Settings", "Sources", "Targets"}},
                      NodeOrder{"AfterSourcesTargetsAndSettings", {"Sources", "Targets", "Settings", "Schedule"}},
                      NodeOrder{"AfterSettingsOnly", {"Settings", "Schedule", "LastRun"}},
                      NodeOrder{"BetweenSourcesAndTargets", {"Sources", "Schedule", "Targets", "Settings"}},
                      NodeOrder{"BeforeANodeOfAnotherName", {"Schedule", "Notes", "Sources"}},
                      NodeOrder{"AfterANodeOfAnotherName", {"Notes", "Targets", "Schedule"}}),
    [](const ::testing::TestParamInfo<NodeOrder>& info) { return std::string(info.param.name); });

TEST_F(JobParserTest, ValuesAreReadAsTheJobFormatWritesThem) {
    auto settings = kRequired;
    // ;k06s; stands for a double quote. The bare & and < and the single \xe9 bytes, which are not
    // valid UTF-8, would stop a strict XML parser, yet they have to come through unchanged.
    settings[0] = {"Args", ";k06s;R&D <2026> \xe9t\xe9;k06s; -r001"};
    // XML's own rules turn a tab inside an attribute into a space; here it must stay a tab.
    settings.emplace_back("Note", "tab\there");
    WriteFile(path, JobText(Node("001", settings)));
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("args"), "\"R&D <2026> \xe9t\xe9\" -r001");
    EXPECT_STREQ(Live(path)[0]->GetOption("note"), "tab\there");
}

TEST_F(JobParserTest, SavedQuotesInANameComeBackAsQuotes) {
    // The joined Args comes after the one from DailySchedule and is the one expected back.
    SaveJob(path, Job(Join(DailySchedule("001", "Daily"), {{"Schedule/001/Args", "\"My Job.xml\" -r001"}})));
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("args"), "\"My Job.xml\" -r001");
}

TEST_F(JobParserTest, AFileCannotNameTheIdOrTheJobFile) {
    auto settings = kRequired;
    // Option lookups ignore case, so these two names would compete with the jobfile and id that
    // reading sets. The real path and the node's name have to win.
    settings.emplace_back("JobFile", "/etc/passwd");
    settings.emplace_back("ID", "999");
    WriteFile(path, JobText(Node("001", settings)));
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_STREQ(Live(path)[0]->GetOption("jobfile"), path.c_str());
    EXPECT_STREQ(Live(path)[0]->GetOption("id"), "001");
}

TEST_F(JobParserTest, LinksOtherFilesAndFilesOthersMayWriteAreRefused) {
    SaveJob(folder / "real.xml", Job(DailySchedule("001", "real")));
    const std::string link = folder / "link.xml";
    // The target is a proper job in the same folder, so the link alone is the reason for the
    // refusal.
    ASSERT_EQ(::symlink((folder / "real.xml").c_str(), link.c_str()), 0);
    EXPECT_EQ(Read(link), EPERM);
    EXPECT_TRUE(Said("JobParser::open() refusing [" + link + "]: a symbolic link!\n")) << Lines();

    const std::string shared = folder / "shared.xml";
    SaveJob(shared, Job(DailySchedule("001", "shared")));
    ::chmod(shared.c_str(), 0620);
    // Mode 0620 lets the group write, and that is enough to refuse a file whose content is in
    // order.
    EXPECT_EQ(Read(shared), EPERM);
    EXPECT_TRUE(Said("JobParser::open() refusing [" + shared + "]: writable by group or others!\n"));

    const std::string pipe = folder / "pipe.xml";
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Read(pipe), EPERM) << "refused without waiting for a writer";
    std::filesystem::create_directory(folder / "dir.xml");
    EXPECT_EQ(Read(folder / "dir.xml"), EPERM);
    EXPECT_TRUE(Said("JobParser::open() refusing [" + folder / "dir.xml" + "]: not a regular file!\n"));
    EXPECT_TRUE(Schedule_Manager::instance()->schedules_of("").empty());
}

TEST_F(JobParserTest, AChangedOwnerReplacesTheSchedule) {
    if (::getuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    SaveJob(path, Job(DailySchedule("001", "Daily")));
    ASSERT_EQ(Read(path), 0);
    // The folder goes with the file: a file whose owner owns not its folder is refused.
    ASSERT_EQ(::chown(folder.Path().c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    // The text has not changed since the first read, so only the new owner can cause the
    // replacement.
    ASSERT_EQ(Read(path), 0);
    EXPECT_TRUE(Said("JobParser::OnEndElement() - Job Change [001] in File [" + path + "]\n"));
    ASSERT_EQ(Live(path).size(), 1u);
    EXPECT_EQ(Live(path)[0]->owner(), 4242u);
}

TEST_F(JobParserTest, TemplatesAreNeverScheduled) {
    for (const char* name : {"_default.xml", "_restore_default.xml"}) {
        // The content would make a valid schedule under another name, so the file name alone
        // decides. Skipping counts as success and returns 0.
        SaveJob(folder / name, Job(DailySchedule("001", "x")));
        EXPECT_EQ(Read(folder / name), 0);
        EXPECT_TRUE(Live(folder / name).empty()) << name;
    }
}

}  // namespace
