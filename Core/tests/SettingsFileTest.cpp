// The settings file and the data folder: loading into "config/" names, the
// saved form, damaged files, failed saves; finding and making the data
// folder; and the first run of a process, in the registry helper.
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectTestSupport.h"
#include "Platform/RegistryStore.h"
#include "RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

using namespace Core;
using namespace CoreTest;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Runs the object registry against real files in a temporary folder and compares the bytes it
// leaves there. Tests in the first group open registries inside this process through Open, change
// names below "config/", and read back the settings file, its folder and errors.log. The
// data-folder tests reuse that fixture and call the locating and preparing functions directly. The
// last group drives a separate helper process, for behaviour that needs a process with nothing
// loaded yet. Environment variables point the store, common and home folders into the temporary
// folder, so they must be set before any registry, store or helper is used.
std::string Str(const MString& text) { return std::string(text.view()); }

// The names in folder.
std::vector<std::string> FolderEntries(const std::string& folder) {
    // Directory iteration has no defined order, so the names are sorted to let ElementsAre compare
    // them in a fixed sequence.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture for registries opened inside the test process. It makes the data and log folders but
// neither settings file, so each test chooses which of the two exists before it calls Open.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(logs);
        // Errors logged before a registry has read log_dir, or when loading fails, land here,
        // which is where the tests look for them.
        SetLogDir(logs.c_str());
    }
    // The log folder is set outside the fixture and would outlast it, so it is reset here, before
    // the members and their temporary folder are destroyed.
    void TearDown() override { SetLogDir(""); }

    // Loading happens during construction, so the files must be in place before the call. When the
    // result is dropped, as in a bare Open(), the registry is released at the end of that
    // statement, and what remains to be checked is the effect on the file.
    MReference<IObjectRegistry> Open() { return MakeRegistry(settings, defaults); }

    // Declaration order matters: the members below build their paths from folder, so it must be
    // constructed first. It is also destroyed last, after the environment that points into it.
    TempFolder folder;
    IsolatedEnvironment environment{folder.Path()};
    std::string data = folder / "data";
    std::string logs = folder / "logs";
    std::string settings = data + "/cairnstow.ini";
    std::string defaults = folder / "default.ini";
};

TEST_F(SettingsFileTest, TheDefaultIsCopiedLoadedAndRewrittenInTheSavedForm) {
    const std::string defaultText =
        "job_dir=%CAIRNSTOW%jobs\r\nlog_dir=" + logs + "\r\ncdw/timeout=3600\r\nnote without equals\r\n";
    WriteFile(defaults, defaultText);
    // The expected form is sorted, ends lines with CR LF, drops the line without an equals sign
    // and gains an appdata line. A blank line marks a change of first level: appdata has none,
    // cdw/timeout has cdw, and job_dir and log_dir have none again and so share a group.
    const std::string saved =
        "appdata=" + data + "\r\n\r\ncdw/timeout=3600\r\n\r\njob_dir=%CAIRNSTOW%jobs\r\nlog_dir=" + logs + "\r\n";
    {
        // The block releases the registry, so the checks after it see the file and folder as they
        // are once it has gone.
        MReference<IObjectRegistry> registry = Open();
        EXPECT_EQ(ReadFile(settings), saved);
        EXPECT_EQ(Str(registry->GetString("config/job_dir")), "%CAIRNSTOW%jobs");  // stored as written
        EXPECT_EQ(Str(registry->GetString("config/appdata")), data);
    }
    // A newly made settings file is readable and writable by its owner alone; a later rewrite
    // keeps whatever mode it finds.
    EXPECT_EQ(ModeOf(settings), 0600u);
    EXPECT_EQ(ReadFile(defaults), defaultText);
    EXPECT_THAT(FolderEntries(data), ElementsAre("cairnstow.ini", "cairnstow.ini.lock"));  // no temporary file left

    WriteFile(defaults, "other=1\r\n");  // an existing file is never replaced by the default
    Open();
    EXPECT_EQ(ReadFile(settings), saved);
}

TEST_F(SettingsFileTest, KeysThatDifferInCaseTakeTheFirstValueAndShareOneLine) {
    // The first line decides the value, so both spellings read 1 and the 2 is dropped. The one
    // saved line uses the later spelling, yet stands before appdata, where the capital F of the
    // first spelling sorts.
    WriteFile(settings, "Foo=1\r\nfoo=2\r\n");
    MReference<IObjectRegistry> registry = Open();
    EXPECT_EQ(Str(registry->GetString("config/Foo")), "1");
    EXPECT_EQ(Str(registry->GetString("config/foo")), "1");
    EXPECT_EQ(ReadFile(settings), "foo=1\r\nappdata=" + data + "\r\n");
}

TEST_F(SettingsFileTest, LinesEndedByLineFeedsAloneAreRead) {
    // Four edge cases in one file: a line splits at its first equals sign, so x holds a=b; an
    // empty key is kept under the bare name "config/"; the last line needs no line end to be read;
    // and without an equals sign it is dropped from the saved form.
    WriteFile(settings, "log_dir=" + logs + "\nx=a=b\n=empty key\nlast");
    MReference<IObjectRegistry> registry = Open();
    EXPECT_EQ(Str(registry->GetString("config/x")), "a=b");
    EXPECT_EQ(Str(registry->GetString("config/")), "empty key");
    EXPECT_EQ(ReadFile(settings),
              "=empty key\r\nappdata=" + data + "\r\nlog_dir=" + logs + "\r\nx=a=b\r\n");
}

TEST_F(SettingsFileTest, EveryChangeIsSavedAtOnceInGroupsByFirstLevel) {
    WriteFile(settings, "log_dir=" + logs + "\r\ncdw/timeout=3600\r\n");
    MReference<IObjectRegistry> registry = Open();
    registry->SetString("config/job/timeout", "7200");
    registry->SetString("config/job_dir", "X");
    // Split around the cdw line so that its removal can be checked. job/timeout and job_dir fall
    // into different groups, since the first has the level job and the second has none.
    const std::string head = "appdata=" + data + "\r\n\r\n";
    const std::string tail = "\r\njob/timeout=7200\r\n\r\njob_dir=X\r\nlog_dir=" + logs + "\r\n";
    EXPECT_EQ(ReadFile(settings), head + "cdw/timeout=3600\r\n" + tail);

    registry->SetString("config/cdw/timeout", "");  // an empty value removes the line
    // With the line gone its group still leaves a blank line: head ends in one for cdw and tail
    // begins with one for job, so two stand together.
    EXPECT_EQ(ReadFile(settings), head + tail);

    // Asking makes the name known to the registry. zz sorts after log_dir, so the next save ends
    // with one extra blank line and nothing below it.
    EXPECT_FALSE(registry->Exists("config/zz/a"));  // asked for only: no line, but a group of its own
    registry->SetString("config/job_dir", "X");
    EXPECT_EQ(ReadFile(settings), head + tail + "\r\n");
    registry->SetString("plain", "not a setting");
    EXPECT_THAT(ReadFile(settings), Not(HasSubstr("plain")));
}

// A process writes its own changes into the file as it stands when it
// saves: a hand edit made after it loaded, and the changes of another
// process that loaded the same file, survive its save and its close.
TEST_F(SettingsFileTest, ASaveKeepsWhatOthersWroteSinceTheFileWasLoaded) {
    // Each line has its part: job/timeout is edited by hand, old is deleted by hand, and
    // gui/show_welcome is changed by both registries.
    WriteFile(settings, "log_dir=" + logs + "\r\njob/timeout=3600\r\ngui/show_welcome=1\r\nold=1\r\n");
    MReference<IObjectRegistry> first = Open();
    MReference<IObjectRegistry> second = Open();

    // By hand: a changed value, a new line, a removed line.
    std::string text = ReadFile(settings);
    // The lengths are those of the searched texts, 16 and 7 characters. If loading had not kept a
    // line, find would return npos and replace or erase would throw, so the test cannot go on with
    // an unedited file.
    text.replace(text.find("job/timeout=3600"), 16, "job/timeout=60");
    text.erase(text.find("old=1\r\n"), 7);
    WriteFile(settings, text + "added/by=hand\r\n");

    first->SetString("config/gui/show_welcome", "0");
    second->SetString("config/cdw/timeout", "5");
    // This removes the line that first has just saved as 0, although the spelling differs. The
    // save and close of first that follow must not bring the 0 back, so a registry may write only
    // what it changed since its last save.
    second->SetString("config/Gui/Show_Welcome", "");  // its own value wins in any case
    first->SetString("config/job_dir", "/jobs");
    first->Close();
    second->Close();
    // The names of "gui/show_welcome" (either case) still open their groups.
    EXPECT_EQ(ReadFile(settings), "\r\n\r\nadded/by=hand\r\n\r\nappdata=" + data + "\r\n\r\ncdw/timeout=5\r\n\r\n"
                                  "\r\njob/timeout=60\r\n\r\njob_dir=/jobs\r\nlog_dir=" + logs + "\r\n");
    EXPECT_THAT(FolderEntries(data), ElementsAre("cairnstow.ini", "cairnstow.ini.lock"));

    // A file gone meanwhile is written again from the process's values.
    MReference<IObjectRegistry> third = Open();
    // With no file to merge into, the save must fall back on the values loaded earlier:
    // job/timeout=60 comes from memory, x=1 from the new change.
    std::filesystem::remove(settings);
    third->SetString("config/x", "1");
    EXPECT_THAT(ReadFile(settings), AllOf(HasSubstr("\r\njob/timeout=60\r\n"), HasSubstr("\r\nx=1\r\n")));
}

TEST_F(SettingsFileTest, ANameOnlyAskedForKeepsTheLineOfTheSameKeyInAnotherCase) {
    WriteFile(settings, "log_dir=" + logs + "\r\nJob_Dir=/data/jobs\r\n");
    MReference<IObjectRegistry> registry = Open();
    // The lookup leaves a known name with no value beside Job_Dir. The save must tell this from a
    // value deliberately set to empty, which would remove the line whatever its case.
    EXPECT_EQ(Str(registry->GetString("config/job_dir")), "");  // another name than "config/Job_Dir"
    registry->SetString("config/x", "1");
    EXPECT_EQ(ReadFile(settings), "Job_Dir=/data/jobs\r\nappdata=" + data + "\r\nlog_dir=" + logs + "\r\nx=1\r\n");
}

TEST_F(SettingsFileTest, ARewriteKeepsTheModeOfTheFileItReplaces) {
    WriteFile(settings, "log_dir=" + logs + "\r\n");
    // Opening already rewrites the file to add appdata, so the mode is changed after it and the
    // next save has to carry 0640 over.
    MReference<IObjectRegistry> registry = Open();
    ::chmod(settings.c_str(), 0640);
    registry->SetString("config/x", "1");
    EXPECT_EQ(ModeOf(settings), 0640u);
}

TEST_F(SettingsFileTest, TheLogFolderIsTheExpandedLogDirSetting) {
    // log_dir refers to another setting of the same file, so %LOGS%/inner becomes the inner folder
    // below logs. The folder is made beforehand, and the log folder chosen in SetUp is given up
    // before opening.
    WriteFile(settings, "LOGS=" + logs + "\r\nlog_dir=%LOGS%/inner\r\n");
    std::filesystem::create_directories(logs + "/inner");
    SetLogDir("");
    MReference<IObjectRegistry> registry = Open();
    LogError(12000012, "where does this go");
    EXPECT_THAT(ReadFile(logs + "/inner/errors.log"), HasSubstr("12000012,where does this go"));
}

TEST_F(SettingsFileTest, WithNeitherFileConstructionFailsUntilADefaultAppears) {
    // SetUp has made the data folder, so the file itself is what is missing. The failure reaches
    // the caller as text and is also logged.
    const std::string text = FailureText([&] { Open(); });
    EXPECT_THAT(text, StartsWith("57255581,57379388,Unabled to find " + settings + ", No such file or directory"));
    EXPECT_THAT(text, HasSubstr("[MTID:"));
    EXPECT_THAT(ReadFile(logs + "/errors.log"), HasSubstr("57379388,Unabled to find " + settings));
    // A failed open must leave no file behind: an existing settings file is never replaced by the
    // default, so even an empty one would block the recovery checked next.
    EXPECT_FALSE(std::filesystem::exists(settings));

    WriteFile(defaults, "log_dir=" + logs + "\r\n");
    EXPECT_EQ(Str(Open()->GetString("config/log_dir")), logs);
}

TEST_F(SettingsFileTest, ADamagedFileIsReportedAndLeftAsItIs) {
    WriteFile(defaults, "log_dir=" + logs + "\r\n");
    const std::string damaged = "log_dir=" + logs + "\r\n" + std::string(4, '\0') + "\r\nx=1\r\n";
    WriteFile(settings, damaged);
    const std::string text = FailureText([&] { Open(); });
    EXPECT_THAT(text, HasSubstr("33325857,Damaged settings file " + settings + ": line 2 holds a zero byte"));
    EXPECT_THAT(ReadFile(logs + "/errors.log"), HasSubstr("Damaged settings file " + settings));
    EXPECT_EQ(ReadFile(settings), damaged);

    std::filesystem::remove(settings);
    // Something other than a file at the path counts as damage, not as a missing file, so the
    // default is not copied in although it exists.
    std::filesystem::create_directory(settings);
    EXPECT_THAT(FailureText([&] { Open(); }),
                HasSubstr("Damaged settings file " + settings + ": not a regular file"));
    EXPECT_TRUE(std::filesystem::is_directory(settings));
}

TEST_F(SettingsFileTest, AFailedSaveIsLoggedAndKeepsTheOldFile) {
    WriteFile(settings, "log_dir=" + logs + "\r\n");
    MReference<IObjectRegistry> registry = Open();
    const std::string before = ReadFile(settings);
    const std::string big(5000, 'x');
    {
        // Root may write anywhere; a file-size limit refuses the write for everyone.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        // Only the soft limit is lowered, so the process may raise it again. The value alone is
        // 5000 bytes and cannot fit in 2048, while the short error line still can.
        limited.rlim_cur = 2048;
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. It is ignored
        // before the limit drops, so that the write fails with an error instead, and restored only
        // after the limit is back.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // A failed save does not reach the caller of SetString. The new value stays in memory, the
        // file keeps its old bytes, and the log is the only sign.
        EXPECT_EQ(FailureText([&] { registry->SetString("config/big", big.c_str()); }), "<no failure>");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(ReadFile(settings), before);
    EXPECT_EQ(Str(registry->GetString("config/big")), big);
    EXPECT_THAT(ReadFile(logs + "/errors.log"),
                HasSubstr("24970360,unable to save configuration to " + settings + ", File too large"));
    EXPECT_THAT(FolderEntries(data), ElementsAre("cairnstow.ini", "cairnstow.ini.lock"));
}

// The data folder, found and made in this process with the store and the
// folders of a temporary environment.
class DataFolderTest : public SettingsFileTest {};

TEST_F(DataFolderTest, TheCommonFolderFollowsTheEnvironment) {
    EXPECT_EQ(CommonAppDataFolder(), folder / "common");
    // Without the override the answer depends on the user: root gets the system folder, others a
    // folder below their home. The root branch returns early because the home variables play no
    // part in it.
    ScopedEnvironment noOverride("CAIRNSTOW_COMMON_APPDATA", nullptr);
    if (::geteuid() == 0) {
        EXPECT_EQ(CommonAppDataFolder(), "/var/lib");
        return;
    }
    EXPECT_EQ(CommonAppDataFolder(), folder / "home/.local/share");
    ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(CommonAppDataFolder(), folder / "home/.local/share");
    // A relative XDG_DATA_HOME is ignored, as the base directory convention asks, and the folder
    // is derived from HOME just as when the variable is not set.
    ScopedEnvironment relativeData("XDG_DATA_HOME", "relative");
    EXPECT_EQ(CommonAppDataFolder(), folder / "home/.local/share");
}

TEST_F(DataFolderTest, TheRecordedFolderOfThisUserWinsAndRootRecordsAMissingOne) {
    const std::string expected = folder / "common/Morvane/Cairnstow/2";
    EXPECT_EQ(LocateDataFolder(), expected);
    Platform::RegistryStore machine(Platform::RegistryHive::LocalMachine);
    if (::geteuid() == 0) {
        EXPECT_EQ(machine.GetValue(kDataFolderKey, kDataFolderValue)->AsString(), expected);
        EXPECT_EQ(std::string(GetAppDataPath().view()), expected);
    } else {
        // Recording a user's folder for the whole machine would send other users to it, so a run
        // without root rights only computes the path.
        EXPECT_FALSE(machine.GetValue(kDataFolderKey, kDataFolderValue)) << "a user's folder is not the machine's";
    }
    EXPECT_EQ(LocateDataFolder(MissingDataFolderValue::LeaveMissing), expected);

    // Not there yet, but to be made in a folder of this user's.
    const std::string elsewhere = folder / "elsewhere/2";
    // A record now exists and must win over the computed path. Neither elsewhere nor its subfolder
    // exists, so ownership is judged by the nearest folder that does, the temporary one.
    machine.SetValue(kDataFolderKey, kDataFolderValue, Platform::RegistryValue::FromString(elsewhere));
    EXPECT_EQ(LocateDataFolder(), elsewhere);
    EXPECT_THAT(ReadFile(logs + "/errors.log"), Not(HasSubstr("WARNING")));
}

// A user's data are the user's whatever a root run recorded, and root's runs
// keep root's: a recorded folder of another user is passed over with one
// WARNING and left recorded.
TEST_F(DataFolderTest, AFolderOfAnotherUserIsPassedOverWithAWarning) {
    std::string others = "/usr/share/cairnstow-of-root/2";  // the nearest folder there is root's
    if (::geteuid() == 0) {
        others = folder / "others";
        std::filesystem::create_directories(others);
        // Root can make a folder of another owner itself. The assertion stops the test if that
        // fails, since the folder would still be root's and would rightly be accepted.
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }
    Platform::RegistryStore machine(Platform::RegistryHive::LocalMachine);
    machine.SetValue(kDataFolderKey, kDataFolderValue, Platform::RegistryValue::FromString(others));
    EXPECT_EQ(LocateDataFolder(), folder / "common/Morvane/Cairnstow/2");
    const std::string errors = ReadFile(logs + "/errors.log");
    EXPECT_THAT(errors, HasSubstr("91461519,WARNING: the data folder " + others +
                                  " that the machine records is not this user's, " +
                                  std::string(folder / "common/Morvane/Cairnstow/2") + " is used instead, "));
    // The first and last match are the same position, so the warning was written once; the check
    // above has shown that it is there.
    EXPECT_EQ(errors.find("WARNING"), errors.rfind("WARNING"));
    EXPECT_EQ(machine.GetValue(kDataFolderKey, kDataFolderValue)->AsString(), others);
}

TEST_F(DataFolderTest, ADamagedRegistryStoreLeavesTheFolderUnknownAndIsLeftAsItIs) {
    const std::string hive = Platform::RegistryStore(Platform::RegistryHive::LocalMachine).FilePath();
    // The store file lies in a folder that may not exist until something is recorded, so the
    // parent is made before the damaged content is written.
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
    WriteFile(hive, "garbage\n");
    // A store that cannot be read is not treated as one without a record: falling back to the
    // computed folder could split the data between two places.
    EXPECT_EQ(LocateDataFolder(), "");
    EXPECT_THAT(ReadFile(logs + "/errors.log"), HasSubstr("Registry store is damaged"));
    EXPECT_EQ(ReadFile(hive), "garbage\n");
}

TEST_F(DataFolderTest, TheFolderIsNeverOpenedToEveryUser) {
    const std::string made = folder / "common/Morvane/Cairnstow/2";
    PrepareDataFolder(made);
    ASSERT_TRUE(std::filesystem::is_directory(made));
    // The folders above are made along the way and stay open for reading and passing through; the
    // restriction applies to the last one.
    EXPECT_EQ(ModeOf(folder / "common/Morvane"), 0755u);
    struct stat info {};
    ::stat(made.c_str(), &info);
    if (::geteuid() != 0) {
        // The mask keeps the permission and set-ID bits and drops the file type. A user's folder
        // is closed to the group as well.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        return;
    }
    // Root's folder is shared with a group. The leading 2 is the set-group-ID bit, which makes new
    // files in the folder take its group rather than that of the creating process.
    EXPECT_EQ(info.st_mode & 07777, 02770u);
    // getgrnam returns null where the group does not exist; the folder then has the effective
    // group of the process.
    if (const group* shared = ::getgrnam("cairnstow"))
        EXPECT_EQ(info.st_gid, shared->gr_gid);
    else
        EXPECT_EQ(info.st_gid, ::getegid());
}

// A process's first and later runs, in the registry helper.
class FirstRunTest : public ::testing::Test {
protected:
    TempFolder folder;
    IsolatedEnvironment environment{folder.Path()};
    RegistryHelper helper{folder / "program"};
    // Only a path so far. Tests of a first run rely on the folder not existing until the helper
    // makes it.
    std::string dataFolder = folder / "common/Morvane/Cairnstow/2";
    std::string settings = dataFolder + "/cairnstow.ini";

    // Puts the default settings beside the helper, where its process looks for them. It is kept
    // out of the fixture's setup because one test needs a start without a default. copy_file
    // throws if the target exists, so call it once per test.
    void InstallDefault() {
        std::filesystem::copy_file(std::string(GetAppPath()) + "cairnstow.ini", helper.Folder() + "/cairnstow.ini");
    }
};

TEST_F(FirstRunTest, AFirstRunRecordsMakesAndFillsTheDataFolder) {
    InstallDefault();
    // One result line comes back per operation, not per argument: open, get with a name, log with
    // a text. The get returns the placeholder itself, not the folder it stands for.
    EXPECT_THAT(helper.Run({"open", "get", "config/log_dir", "log", "first run"}),
                ElementsAre("ok", "ok %APPDATA%", "ok"));

    // Root's run records the machine's folder; a user's keeps the user's own.
    const auto recorded =
        Platform::RegistryStore(Platform::RegistryHive::LocalMachine).GetValue(kDataFolderKey, kDataFolderValue);
    if (::geteuid() == 0)
        EXPECT_EQ(recorded->AsString(), dataFolder);
    else
        EXPECT_FALSE(recorded);
    EXPECT_EQ(ModeOf(dataFolder), ::geteuid() == 0 ? 02770u : 0700u);
    const std::string d = "%APPDATA%";
    EXPECT_EQ(ReadFile(settings),
              "appdata=" + dataFolder + "\r\n\r\ncdw/log=" + d + "/cdw.log\r\ncdw/temp_dir=" + d +
                  "/temp/cdw\r\ncdw/timeout=3600\r\n\r\njob/timeout=3600\r\n\r\njob_dir=" + d +
                  "/jobs\r\n\r\nlink/log_file=" + d + "/link.log\r\n\r\nlog_dir=" + d +
                  "\r\n\r\nnative/drive_timeout=5\r\n\r\nremote=cwcd\r\n\r\nscheduler/default_process=%CAIRNSTOW%cwjob"
                  "\r\nscheduler/log_file=" + d + "/scheduler.log\r\nscheduler/status_file=" + d +
                  "/scheduler_status.txt\r\n\r\ntemp_dir=" + d + "/temp\r\n");
    EXPECT_EQ(ModeOf(settings), 0600u);
    // log_dir is %APPDATA%, so the message lands in the data folder itself, which shows that the
    // placeholder is expanded for logging though stored as written.
    EXPECT_THAT(ReadFile(dataFolder + "/errors.log"), HasSubstr("12000012,first run"));
    EXPECT_EQ(helper.Errors(), "");

    // A later run changes neither the file nor the folder's mode.
    const std::string first = ReadFile(settings);
    ::chmod(dataFolder.c_str(), 0750);
    // The value set is the one already there, so the save must reproduce the file byte for byte.
    // The mode was changed just before, so a preparation that reset existing folders would show.
    EXPECT_THAT(helper.Run({"open", "set", "config/job/timeout", "3600"}), ElementsAre("ok", "ok"));
    EXPECT_EQ(ReadFile(settings), first);
    EXPECT_EQ(ModeOf(dataFolder), 0750u);
}

// A program that loaded the settings, then the file edited by hand (a value
// changed, a line added), then the program's own change saved: both edits
// are still there, beside the program's change.
TEST_F(FirstRunTest, AProgramsSaveKeepsAHandEditMadeSinceItLoaded) {
    InstallDefault();
    EXPECT_THAT(helper.Run({"open"}), ElementsAre("ok"));
    std::string edited = ReadFile(settings);
    edited.replace(edited.find("job/timeout=3600"), 16, "job/timeout=7200");
    edited += "gui/hide_tabs=Backup\r\n";
    // The write operation runs inside the helper between its open and its set, so the file changes
    // after loading but before the save. Editing between two runs would not do, since the second
    // run would load the edit.
    EXPECT_THAT(helper.Run({"open", "write", settings, edited, "set", "config/gui/show_welcome", "0"}),
                ElementsAre("ok", "ok", "ok"));
    const std::string saved = ReadFile(settings);
    // Line ends on both sides make the matches whole lines. The old value is searched with its
    // job/ prefix, because cdw/timeout=3600 is still in the file.
    EXPECT_THAT(saved, AllOf(HasSubstr("\r\njob/timeout=7200\r\n"), HasSubstr("\r\ngui/hide_tabs=Backup\r\n"),
                             HasSubstr("\r\ngui/show_welcome=0\r\n"), Not(HasSubstr("job/timeout=3600"))));
}

TEST_F(FirstRunTest, WithoutAnySettingsFileEveryOpenFailsUntilADefaultAppears) {
    const std::vector<std::string> lines =
        helper.Run({"open", "write", helper.Folder() + "/cairnstow.ini", "log_dir=" + folder.Path() + "\r\n", "open",
                    "get", "config/appdata"});
    // Run returns no lines when the helper fails, so the count is asserted before the lines are
    // indexed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], AllOf(StartsWith("error 78253336,57255581,57379388,Unabled to find " + settings +
                                           ", No such file or directory"),
                                HasSubstr("[MTID:")));
    EXPECT_EQ(lines[2], "ok");
    EXPECT_EQ(lines[3], "ok " + dataFolder);
    // Before the log folder is known, errors go to standard error.
    EXPECT_THAT(helper.Errors(), HasSubstr(": Unabled to find " + settings));
}

TEST_F(FirstRunTest, ADamagedRegistryStoreStopsTheRegistryAndIsLeftAsItIs) {
    // With a default in place, the damaged store is the only reason left for the open to fail.
    InstallDefault();
    const std::string hive = folder / "registry/machine/hive.reg";
    std::filesystem::create_directories(folder / "registry/machine");
    WriteFile(hive, "garbage\n");
    const std::vector<std::string> lines = helper.Run({"open"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("69651053,Unabled to find the data folder for cairnstow.ini"));
    EXPECT_THAT(helper.Errors(), HasSubstr("Registry store is damaged"));
    EXPECT_EQ(ReadFile(hive), "garbage\n");
    // No data folder may be made on a guess while the recorded one is unknown.
    EXPECT_FALSE(std::filesystem::exists(folder / "common"));
}

TEST_F(FirstRunTest, ADamagedSettingsFileIsReportedOnStandardErrorAndLeftAsItIs) {
    InstallDefault();
    std::filesystem::create_directories(dataFolder);
    // The folder is made and recorded beforehand so that the run finds the damaged file there. It
    // belongs to this user, so the record is accepted with or without root rights.
    Platform::RegistryStore(Platform::RegistryHive::LocalMachine)
        .SetValue(kDataFolderKey, kDataFolderValue, Platform::RegistryValue::FromString(dataFolder));
    // The length is given because the text holds zero bytes: 9 characters and CR LF, two zeros and
    // CR LF, 15 in all.
    const std::string damaged = std::string("log_dir=x\r\n\0\0\r\n", 15);
    WriteFile(settings, damaged);
    const std::vector<std::string> lines = helper.Run({"open"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("Damaged settings file " + settings));
    // The readable log_dir line is not used from a file that fails to load, so the message goes to
    // standard error.
    EXPECT_THAT(helper.Errors(), HasSubstr(": Damaged settings file " + settings));
    EXPECT_EQ(ReadFile(settings), damaged);
}

}  // namespace
