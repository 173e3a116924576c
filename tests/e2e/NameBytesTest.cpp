// Every name that Linux allows comes back byte for byte on every road of the
// staged job program: a plain copy (and a second run over it), an archive, a
// restore into another folder and one to the original places, as root and as
// an ordinary account. A line feed in a name once cut the name in the
// engine's commands to the local file system, and the file was left out
// while the run said "Completed".
#include "JobWorld.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

// Every regular file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = CoreTest::ReadFile(entry.path().string());
    return files;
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
            if (::geteuid() != 0) GTEST_SKIP() << "runs the jobs as another user, which needs root";
            nobody_ = ::getpwnam("nobody");
            if (nobody_ == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the jobs as";
            if (::access(Core::Platform::ExecutableFolder().c_str(), R_OK | X_OK) != 0)
                GTEST_SKIP() << "the program folder is closed to other users";
        }
        source_ = world_.Path("src");
        for (size_t i = 0; i < kNames.size(); ++i)
            E2E::WriteSampleFile(source_ + "/" + kNames[i], 100 + 37 * i, static_cast<unsigned>(i));
        expected_ = Files(source_);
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
            for (const auto& entry : fs::recursive_directory_iterator(world_.Root()))
                ::lchown(entry.path().c_str(), nobody_->pw_uid, nobody_->pw_gid);
            ::lchown(world_.Root().c_str(), nobody_->pw_uid, nobody_->pw_gid);
            // The machine's lock folder stays root's and sticky, as the
            // machine makes it for every user, so the test's look at the
            // job lock is not refused.
            const std::string machineLocks = world_.Path("lock/global");
            fs::create_directories(machineLocks);
            ::lchown(machineLocks.c_str(), 0, 0);
            ::chmod(machineLocks.c_str(), 01777);
            Core::Platform::StartOptions options;
            options.user = nobody_->pw_uid;
            options.workingFolder = world_.Root();
            options.outputFile = world_.Path("output.txt");
            fs::remove(options.outputFile);
            Core::Platform::ChildProcess run = Core::Platform::ChildProcess::Start(
                {Core::Platform::ExecutableFolder() + "cwjob", jobName + ".xml"}, options);
            if (!run.Started()) return -3;
            status = run.WaitFor(60000) ? run.ExitCode() : -2;
            output = CoreTest::ReadFile(options.outputFile);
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
    EXPECT_EQ(Differences(expected_, Files(world_.Path("out") + source_)), "") << log;

    // A second run over it copies a changed file of each odd name again.
    for (const char* changed : {"line\nfeed.txt", "sub\ndir/inner\n.txt"}) {
        E2E::WriteSampleFile(source_ + "/" + changed, 999, 99);
        expected_[changed] = CoreTest::ReadFile(source_ + "/" + changed);
    }
    ASSERT_EQ(Run("daily", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, Files(world_.Path("out") + source_)), "") << log;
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
    EXPECT_EQ(Differences(expected_, Files(world_.Path("rest") + source_)), "") << log;

    // The source lost its files; the restore puts each back in its place.
    fs::remove_all(source_);
    fs::create_directory(source_);
    JobText original = E2E::RestoreFrom(world_, archive, "Original Location", "_restore_original");
    original.Set("Settings/Security/Password", E2E::kArchivePassword);
    world_.WriteJob("_restore_original.xml", original);
    ASSERT_EQ(Run("_restore_original", log), 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(Differences(expected_, Files(source_)), "") << log;
}

// What no road can carry (a name with a backslash, which the path classes
// read as a separator) or what is no file (a dangling link) is named in a
// WARNING on one line, its control bytes written as "\xHH", and the run
// exits 2.
TEST(NameBytesLeftOut, AnEntryLeftOutIsNamedEscapedOnOneLine) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/line\nfeed.txt", 100, 1);
    E2E::WriteSampleFile(source + "/back\\slash\nfeed", 100, 2);
    fs::create_symlink(world.Path("gone"), source + "/dangling\nlink");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    for (const std::string& entry : {"a name with a backslash: " + source + "/back\\slash\\x0afeed",
                                     "a dangling link: " + source + "/dangling\\x0alink"})
        EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(500): Left out, " + entry), 0)
            << entry << "\n" << world.LogText("cairnstow.log");
    EXPECT_EQ(CoreTest::ReadFile(world.Path("out") + source + "/line\nfeed.txt"),
              CoreTest::ReadFile(source + "/line\nfeed.txt"));
}

INSTANTIATE_TEST_SUITE_P(Accounts, NameBytes, ::testing::Values(Account::Root, Account::Nobody),
                         [](const auto& info) { return info.param == Account::Root ? "AsRoot" : "AsNobody"; });

}  // namespace
