// Every name that Linux allows comes back byte for byte on every road of the
// staged job program: a plain copy (and a second run over it), an archive, a
// restore into another folder and one to the original places, as root and as
// an ordinary account. A line feed in a name once cut the name in the
// engine's commands to the local file system, and the file was left out
// while the run said "Completed".
#include "JobWorld.h"

#include "Platform/System.h"
#include "String/StringList.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// Names below the source, "/" between levels: control bytes of every kind,
// UTF-8, and names a command line would take for options.
const std::vector<std::string> kNames = {
    "line\nfeed.txt", "ends with\n",       "\nbegins",       "tab\there",   "cr\rhere",
    "esc\x1b[1mbold", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93.txt", "-leading-dash", "--",
    "sub\ndir/inner\n.txt", "sub\ndir/-x",
};

// A name with its control bytes shown, for the failure texts.
std::string Shown(const std::string& name) {
    std::string shown;
    for (const unsigned char c : name)
        shown += c < 0x20 ? "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15]
                          : std::string(1, static_cast<char>(c));
    return shown;
}

// What differs between the files expected and those found, names shown.
std::string Differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& found) {
    std::string why;
    for (const auto& [name, bytes] : expected) {
        const auto other = found.find(name);
        if (other == found.end())
            why += "missing \"" + Shown(name) + "\"; ";
        else if (other->second != bytes)
            why += "differs \"" + Shown(name) + "\"; ";
    }
    for (const auto& [name, bytes] : found)
        if (expected.find(name) == expected.end()) why += "extra \"" + Shown(name) + "\"; ";
    return why;
}

enum class Account { Root, Nobody };

class NameBytes : public ::testing::TestWithParam<Account> {
protected:
    void SetUp() override {
        if (GetParam() == Account::Nobody) {
            std::string whyNot;
            nobody_ = E2E::OrdinaryUser(whyNot);
            if (nobody_ == nullptr) GTEST_SKIP() << whyNot;
        }
        source_ = world_.Path("src");
        for (size_t i = 0; i < kNames.size(); ++i)
            E2E::WriteSampleFile(source_ + "/" + kNames[i], 100 + 37 * i, static_cast<unsigned>(i));
        expected_ = E2E::FilesBelow(source_);
        ASSERT_EQ(expected_.size(), kNames.size());
    }

    // Runs the job file jobName + ".xml" to its end as the account of the
    // case: its exit status; cairnstow.log and the program's output go to log.
    int Run(const std::string& jobName, std::string& log) {
        fs::remove(world_.LogDir() + "/cairnstow.log");
        std::string output;
        int status;
        if (nobody_ == nullptr) {
            status = world_.RunJob({jobName + ".xml"}, output);
        } else {
            // The world is the account's own, as a user's home is.
            EXPECT_EQ(world_.GiveTo(nobody_->pw_uid, nobody_->pw_gid), "");
            status = world_.RunJobAs(nobody_->pw_uid, {jobName + ".xml"}, output);
        }
        log = world_.LogText("cairnstow.log") + output;
        return status;
    }

    JobWorld world_;
    const passwd* nobody_ = nullptr;
    std::string source_;
    std::map<std::string, std::string> expected_;
};

TEST_P(NameBytes, APlainCopyCarriesEveryNameAlsoInASecondRun) {
    world_.WriteJob("daily.xml", E2E::PlainBackup(world_, source_));
    std::string log;
    ASSERT_EQ(Run("daily", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, E2E::FilesBelow(world_.Path("out") + source_)), "") << log;

    // A second run over it copies a changed file of each odd name again.
    for (const char* changed : {"line\nfeed.txt", "sub\ndir/inner\n.txt"}) {
        E2E::WriteSampleFile(source_ + "/" + changed, 999, 99);
        expected_[changed] = CoreTest::ReadFile(source_ + "/" + changed);
    }
    ASSERT_EQ(Run("daily", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, E2E::FilesBelow(world_.Path("out") + source_)), "") << log;
}

TEST_P(NameBytes, AnArchiveRestoresEveryNameElsewhereAndToItsOriginalPlace) {
    world_.WriteJob("daily.xml", E2E::ArchiveBackup(world_, source_));
    std::string log;
    ASSERT_EQ(Run("daily", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    const std::string archive = "cwa://" + world_.Path("out/backup.cwa");
    JobText elsewhere = E2E::RestoreFrom(world_, archive, "Alternate Location");
    elsewhere.Set("Settings/Security/Password", E2E::kArchivePassword);
    world_.WriteJob("_restore_daily.xml", elsewhere);
    ASSERT_EQ(Run("_restore_daily", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, E2E::FilesBelow(world_.Path("rest") + source_)), "") << log;

    // The source lost its files; the restore puts each back in its place.
    fs::remove_all(source_);
    fs::create_directory(source_);
    JobText original = E2E::RestoreFrom(world_, archive, "Original Location", "_restore_original");
    original.Set("Settings/Security/Password", E2E::kArchivePassword);
    world_.WriteJob("_restore_original.xml", original);
    ASSERT_EQ(Run("_restore_original", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, E2E::FilesBelow(source_)), "") << log;
}

// A file that the user cannot read, its name holding a line feed, is named
// in a WARNING in the logs' escaped form ("\n"), and no line of any log or of
// the status file is broken in two by it; the terminal shows it with "?".
TEST_P(NameBytes, AnUnreadableNameIsLoggedEscapedAndEveryLineStaysWhole) {
    if (nobody_ == nullptr) GTEST_SKIP() << "root reads a file whatever its mode; the case runs as an ordinary user";
    const std::string unreadable = source_ + "/line\nfeed.txt";
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    expected_.erase("line\nfeed.txt");
    world_.WriteJob("daily.xml", E2E::PlainBackup(world_, source_));
    std::string log;
    EXPECT_EQ(Run("daily", log), 2) << log;
    EXPECT_EQ(Differences(expected_, E2E::FilesBelow(world_.Path("out") + source_)), "") << log;

    const std::regex eventTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,.*)");
    for (const std::string& line : world_.Log("cairnstow.log"))
        EXPECT_TRUE(line.starts_with("_ ") || line == std::string(76, '_') || std::regex_match(line, eventTime)) << line;
    const int named = world_.LogLine("cairnstow.log", source_ + "/line\\nfeed.txt");
    ASSERT_GE(named, 0) << world_.LogText("cairnstow.log");
    EXPECT_NE(world_.Log("cairnstow.log")[named].find("WARNING(500): "), std::string::npos)
        << world_.Log("cairnstow.log")[named];
    EXPECT_NE(log.find("line?feed.txt"), std::string::npos) << "the terminal's form\n" << log;

    const std::regex errorTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t.*)");
    for (const std::string& line : world_.Log("errors.log")) EXPECT_TRUE(std::regex_match(line, errorTime)) << line;
    for (const std::string& line : world_.Log("backup.log")) EXPECT_TRUE(line.starts_with("(")) << line;
    const Core::StringList status = Core::StringList::FromText(world_.JobFile("daily.status"));
    for (const std::string& line : status.Lines()) EXPECT_NE(line.find('='), std::string::npos) << line;
}

// What no road can carry (a name with a backslash, which the path classes
// read as a separator) or what is no file (a dangling link) is named in a
// WARNING on one line, in the logs' escaped form (a line feed as "\n", a
// backslash doubled), and the run exits 2.
TEST(NameBytesLeftOut, AnEntryLeftOutIsNamedEscapedOnOneLine) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/line\nfeed.txt", 100, 1);
    E2E::WriteSampleFile(source + "/back\\slash\nfeed", 100, 2);
    fs::create_symlink(world.Path("gone"), source + "/dangling\nlink");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    for (const std::string& entry : {"a name with a backslash: " + source + "/back\\\\slash\\nfeed",
                                     "a dangling link: " + source + "/dangling\\nlink"})
        EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(500): Left out, " + entry), 0)
            << entry << "\n" << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("out") + source + "/line\nfeed.txt"),
              CoreTest::ReadFile(source + "/line\nfeed.txt"));
}

INSTANTIATE_TEST_SUITE_P(Accounts, NameBytes, ::testing::Values(Account::Root, Account::Nobody),
                         [](const auto& info) { return info.param == Account::Root ? "AsRoot" : "AsNobody"; });

}  // namespace
