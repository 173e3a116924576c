// LoadJobRules on job files saved by the job document and written by hand.
#include "ErrorLog.h"
#include "FailureText.h"
#include "IsolatedRegistry.h"
#include "JobFile.h"
#include "JobRules.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "RuleFingerprint.h"
#include "Thread/MCriticalSection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

class Environment : public ::testing::Environment {
public:
    // The registry is isolated before the value is written, so the setting lands in the temporary
    // one and not in the user's.
    void SetUp() override {
        Core::SetMainThread(Core::Platform::CurrentThreadId());
        CoreTest::IsolateProcessRegistryInTemp();
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");  // saves do not pause
    }
    void TearDown() override { Core::CloseObjectRegistry(); }
};
// Registered while static objects are initialised, before the tests run. GoogleTest takes
// ownership of the environment, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

using Nodes = std::vector<std::pair<std::string, std::string>>;

class JobRulesTest : public CoreTest::ErrorLogTest {
protected:
    // Saves a job of the nodes as the editor does.
    std::string Save(const std::string& name, const Nodes& nodes) {
        // The job hangs below a list node, and list must stay in scope until the file has been
        // saved.
        JobNodeRef list(new JobNode("jobs", NodeRef()));
        JobNodeRef job(new JobNode(Core::MString(std::string_view(name)), NodeRef(list)));
        for (const auto& [path, value] : nodes)
            job->AddNode(Core::MPathString(Core::MString(std::string_view(path))), Core::MString(std::string_view(value)));
        const std::string path = folder / (name + ".xml");
        SaveJobFile(job, Core::MString(std::string_view(path)));
        return path;
    }
    // The path is taken by value because LoadJobRules wants a writable char pointer. The
    // unique_ptr matches the ownership rule of the interface and may hold null.
    std::unique_ptr<JobRules> Load(std::string path) { return std::unique_ptr<JobRules>(LoadJobRules(path.data())); }
};

// The last entry lies outside Schedule, so a count of three also shows that other parts of the job
// are not taken for rules.
const Nodes kThreeRules = {
    {"Schedule/001/Type", "Daily"},    {"Schedule/001/StartTime", "10:00:00"},
    {"Schedule/002/Type", "Weekly"},   {"Schedule/002/StartTime", "11:00:00"},
    {"Schedule/003/Type", "Monthly"},  {"Schedule/003/StartTime", "12:00:00"},
    {"Settings/Backup/BackupType", "Normal"}};

TEST_F(JobRulesTest, WalksTheRulesOfAJob) {
    auto rules = Load(Save("Three", kThreeRules));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetCount(), 3);
    EXPECT_TRUE(rules->First());
    EXPECT_STREQ(rules->GetRule(-1)->GetValue("Type"), "Daily");
    EXPECT_TRUE(rules->Next());
    EXPECT_TRUE(rules->Next());
    EXPECT_STREQ(rules->GetRule(-1)->GetValue("StartTime"), "12:00:00");
    // The cursor is now past the end. The checks after this one pass an explicit index, which does
    // not depend on it.
    EXPECT_FALSE(rules->Next());
    EXPECT_STREQ(rules->GetRule(1)->GetValue("Type"), "Weekly");
    EXPECT_STREQ(rules->GetRule(0)->GetValue("Missing"), "");
    EXPECT_STREQ(rules->GetRule(0)->GetValue("type"), "") << "names keep their case";
    // With three rules the highest index is 2. The failure text begins with the code of GetRule,
    // followed by the code of the check that raised.
    const std::string failure = CoreTest::FailureText([&] { rules->GetRule(3); });
    EXPECT_EQ(failure.rfind("91572385,33679123,Out of range", 0), 0u) << failure;
}

TEST_F(JobRulesTest, FingerprintIgnoresWhatTheJobRunnerWrites) {
    const Nodes rule = {{"Schedule/001/Type", "Daily"}, {"Schedule/001/StartTime", "10:00:00"},
                        {"Schedule/001/Args", "Job.xml -r001"}};
    // The same rule after a run. The final "LastRun" belongs to the job itself and lies outside
    // the rule's subtree, so it is not even visited.
    Nodes ran = rule;
    ran.insert(ran.end(), {{"Schedule/001/CompletionDate", "2026-12-15"}, {"Schedule/001/CompletionTime", "10:05:00"},
                           {"Schedule/001/LastRun", "2026-12-15 10:05:00"}, {"LastRun", "x"}});
    Nodes later = rule;
    // Element 1 is the start time; a change of one second has to be enough for a new fingerprint.
    later[1].second = "10:00:01";
    // The text belongs to a rule that dies with the temporary JobRules at the end of this
    // statement, so it is copied into a string.
    const std::string id = Load(Save("Plain", rule))->GetRule(0)->GetValue("ID");
    EXPECT_EQ(Load(Save("Ran", ran))->GetRule(0)->GetValue("ID"), id);
    EXPECT_NE(Load(Save("Later", later))->GetRule(0)->GetValue("ID"), id);
    // The values in tree order, children sorted by name: Args, StartTime, Type.
    EXPECT_EQ(id, std::to_string(RuleFingerprint::Fold("Job.xml -r00110:00:00Daily")));
}

TEST_F(JobRulesTest, FoldFollowsItsConstants) {
    // An empty text gives a sum of 0, which leaves just the offset.
    EXPECT_EQ(RuleFingerprint::Fold(""), 10000000u);
    // 'A' at 0: 65 * 17; 'B' at 1: 66 * (131 + 17).
    EXPECT_EQ(RuleFingerprint::Fold("AB"), 65u * 17u + 66u * 148u + 10000000u);
    // A sum past 2^32 wraps before the modulus.
    const std::string large(4000, '\xff');
    // The same formula written out independently. The true sum is 267190530000, which passes 2^32
    // 62 times and leaves 902557648. The bytes must count as 255; read as signed characters they
    // would be -1.
    uint32_t sum = 0;
    for (uint32_t p = 0; p < large.size(); ++p) sum += 255u * (p * 131u + 17u);
    EXPECT_EQ(RuleFingerprint::Fold(large), sum % 16777213u + 10000000u);
}

TEST_F(JobRulesTest, MissingFileGivesNullAndOneErrorLine) {
    const std::string path = folder / "none.xml";
    // A missing file is not raised as a failure: the caller gets null, and the log line is the one
    // trace of the reason.
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_NE(Log().find("34661661,Unable to find file: " + path), std::string::npos) << Log();
}

TEST_F(JobRulesTest, JobWithoutSchedulesGivesNull) {
    // The file exists and can be read; null here means that the job has no Schedule node.
    EXPECT_EQ(Load(Save("Plain", {{"Settings/Backup/BackupType", "Normal"}})), nullptr);
}

TEST_F(JobRulesTest, HandWrittenFileIsReadAsTheJobFormat) {
    const std::string path = folder / "hand.xml";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded. Binary mode keeps the line ends exactly as written.
    std::ofstream(path, std::ios::binary) << "<node name=\"hand\">\r\n  <node name=\"Schedule\">\r\n"
                                             "    <node name=\"001\">\r\n      <node name=\"Args\" value=\"R&amp;D ;k06s;x;k06s;\"/>\r\n"
                                             "    </node>\r\n  </node>\r\n</node>\r\n";
    auto rules = Load(path);
    ASSERT_NE(rules, nullptr);
    // ";k06s;" is read as a double quote, while "&amp;" comes through as it stands and is not
    // turned into "&".
    EXPECT_STREQ(rules->GetRule(0)->GetValue("Args"), "R&amp;D \"x\"");
}

}  // namespace
