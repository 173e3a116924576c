// Whole backups onto image drives: cwfs sessions on "cdw://img0:" in a
// program folder of the test's own, through the disc-writing service cwdiscd
// and the burning driver, read back by xorriso, an independent reader.
//
// These cases start (or stand in for) disc-writing services and wait for
// them to end by their program name, so each runs in a PID namespace of its
// own.
#include "DiscServiceClient.h"
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "OwnPidNamespace.h"
#include "Platform/ProcessLauncher.h"
#include "ProcessList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

class DiscChainTest : public ::testing::Test {
protected:
    // Which cwdiscd the program folder holds.
    enum class Service { Real, Silent, Hung, Missing };

    void MakeProgramFolder(Service service, const std::vector<std::string>& settings) {
        CoreTest::IsolateProcessRegistry(root.Path());
        const fs::path build = Core::GetAppPath();
        fs::create_directories(program + "/File");
        for (const auto& entry : fs::directory_iterator(build)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("lib") && name.ends_with(".so")) fs::create_symlink(entry.path(), program + "/" + name);
        }
        for (const char* file : {"cwfs", "File/PLocalFS.so", "File/PDiscFS.so", "File/PArchive.so", "File/storage_burn.so"})
            fs::copy_file(build / file, program + "/" + file);
        if (service == Service::Real) fs::copy_file(build / "cwdiscd", program + "/cwdiscd");
        if (service == Service::Silent) {
            // Started like the service, it never answers, and ends by itself.
            std::ofstream(program + "/cwdiscd") << "#!/bin/sh\nexec sleep 8\n";
            ::chmod((program + "/cwdiscd").c_str(), 0755);
        }
        if (service == Service::Hung) {
            // Started like the service, it keeps its id where the service
            // does, never answers, and takes no polite stop.
            std::ofstream(program + "/cwdiscd") << "#!/bin/sh\ntrap '' TERM\necho $$ > \"$(dirname \"$4\")/cwdiscd.pid\"\n"
                                                   "while :; do sleep 1; done\n";
            ::chmod((program + "/cwdiscd").c_str(), 0755);
        }
        std::string ini;
        for (const std::string& line : settings) ini += line + "\r\n";
        for (const std::string& line : {"temp_dir=" + root / "temp", "log_dir=" + root / "logs", "cdw/log=" + root / "logs/cdw.log",
                                        "cdw/temp_dir=" + root / "cd", "cdw/image_drives=img0:=" + image})
            ini += line + "\r\n";
        ini += CoreTest::ReadFile(build / "cairnstow.ini");
        fs::create_directories(DataFolder());
        std::ofstream(DataFolder() + "/cairnstow.ini", std::ios::binary) << ini;
        fs::create_directories(root / "logs");
    }
    std::string DataFolder() const { return root / "common/Morvane/Cairnstow/2"; }

    // Runs cwfs of the program folder with script on its standard input.
    ProgramRun Cwfs(const std::vector<std::string>& args, const std::string& script) {
        const std::string in = root / "cwfs.in", out = root / "cwfs.out", err = root / "cwfs.err";
        std::ofstream(in, std::ios::binary) << script;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(::open(in.c_str(), O_RDONLY), 0);
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            const std::string path = program + "/cwfs";
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, CoreTest::ReadFile(out), CoreTest::ReadFile(err)};
    }
    ProgramRun Session(const std::string& script) { return Cwfs({"session", "cdw://img0:"}, script); }

    // The file at path inside the image, as xorriso extracts it, once the
    // service that a session shut down has let the image go.
    std::string Extract(const std::string& path) {
        for (int i = 0; i < 1500 && Process::IsProcessRunning("cwdiscd", true); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string out = root / ("extracted" + std::to_string(++extractions));
        const int status = Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-osirrox", "on", "-indev", image,
                                                       "-extract", path, out});
        return status == 0 ? CoreTest::ReadFile(out) : "<xorriso failed>";
    }
    // An archive-like file of size bytes that differs from every other one.
    std::string MakeArchive(const std::string& name, size_t size, char seed) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) % 251);
        const std::string path = root / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    CoreTest::TempFolder root;
    const std::string program = root / "program";
    std::string image = root / "disc.iso";
    int extractions = 0;
};

// The first job finds an empty image, which it treats as a DVD: the
// background job copies (nothing), erases and reopens, then the archive
// burns. The second job copies the first archive off the image before the
// erase and burns both.
TEST_F(DiscChainTest, JobsBurnIntoAnImageAndKeepEarlierArchives) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Real, {});
    const std::string first = MakeArchive("first.cwa", 3 * 1024 * 1024 + 99, 1);
    const ProgramRun one = Session("put " + first + " backup1.cwa\n"
                            "cmd stop_after_erase\n"
                            "cmd end_session\n"
                            "cmd end_session\n"
                            "poll get_status 100;Writing 400\n");
    EXPECT_EQ(one.status, 1) << "the stopped end_session fails: " << one.err;
    EXPECT_NE(one.err.find("Stopping backup job after erase"), std::string::npos) << one.err;
    EXPECT_NE(one.out.find("100;Writing DVD"), std::string::npos) << one.out << one.err;
    EXPECT_FALSE(fs::exists(root / "cd/backup1.cwt"));
    EXPECT_TRUE(Extract("/backup1.cwa") == CoreTest::ReadFile(first));
    const std::string log = CoreTest::ReadFile(root / "logs/cdw.log");
    EXPECT_NE(log.find("cd_action:\taddfile\tparams:\tfilepath=" + root / "cd/backup1.cwa" + "\r\noriginal=1"), std::string::npos) << log;

    const std::string second = MakeArchive("second.cwa", 1024 * 1024 + 7, 2);
    const ProgramRun two = Session("put " + second + " backup2.cwa\ncmd end_session\npoll get_status 100;Writing 400\n");
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(Extract("/backup1.cwa") == CoreTest::ReadFile(first)) << "the first archive stays";
    EXPECT_TRUE(Extract("/backup2.cwa") == CoreTest::ReadFile(second));

    // The same name again: the new archive replaces the old one, and the
    // other stays.
    const std::string third = MakeArchive("third.cwa", 512 * 1024 + 3, 5);
    const ProgramRun three = Session("put " + third + " backup1.cwa\ncmd end_session\npoll get_status 100;Writing 400\n");
    EXPECT_EQ(three.status, 0) << three.err;
    EXPECT_TRUE(Extract("/backup1.cwa") == CoreTest::ReadFile(third)) << "the new archive replaced the old one";
    EXPECT_TRUE(Extract("/backup2.cwa") == CoreTest::ReadFile(second));
    EXPECT_FALSE(fs::exists(DataFolder() + "/DiscCopies") && !fs::is_empty(DataFolder() + "/DiscCopies"))
        << "the copies go with the completed burn";
}

// An archive burnt onto the disc opens by its disc URL, as a restore's
// "From" names it: the archive file system reads it through the disc file
// system.
TEST_F(DiscChainTest, AnArchiveOnTheDiscOpensByItsDiscUrl) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Real, {});
    fs::create_directories(root / "src");
    std::ofstream(root / "src/alpha.txt") << "alpha";
    const ProgramRun made = Cwfs({"cp", "-r", root / "src", "cwa://" + root / "real.cwa"}, "");
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun burnt = Session("put " + root / "real.cwa" + " backup.cwa\ncmd end_session\npoll get_status 100;Writing 400\n");
    ASSERT_EQ(burnt.status, 0) << burnt.err;
    ASSERT_TRUE(Extract("/backup.cwa") == CoreTest::ReadFile(root / "real.cwa"));

    const ProgramRun listed = Cwfs({"ls", "-r", "cwa://cdw://img0:/backup.cwa"}, "");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("alpha.txt"), std::string::npos) << listed.out << listed.err;
}

// A burn that fails stays failed: "get_status" fails with the write fault and
// the local archive survives the eject.
TEST_F(DiscChainTest, FailedBurnFailsTheStatusAndKeepsTheArchive) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string small = root / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    image = small + "/disc.iso";
    MakeProgramFolder(Service::Real, {});
    const std::string archive = MakeArchive("archive.cwa", 2 * 1024 * 1024, 3);
    const ProgramRun run = Session("cmd erase quick\nput " + archive + " backup.cwa\ncmd end_session\npoll get_status 100; 400\ncmd eject\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("There was a problem with the optical drive or media(29)"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(root / "cd/backup.cwa")) << "the archive survives the eject";
    // The burn's own lines, written on its worker thread, are in the
    // service's log with the reason it failed (the job's id is 62985829).
    for (int i = 0; i < 1500 && Process::IsProcessRunning("cwdiscd", true); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string log = CoreTest::ReadFile(root / "logs/cwdiscd.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("\nD\\|[^\n]*\\|62985829\\|Burning\\.\\.\\.\\.\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nE\\|[^\n]*\\|62985829\\|[^\n]+\n"))) << log;
}

// A burn that fails after the medium was erased: the medium's earlier files
// stay on disk, where the failure says, outside every folder that a start of
// a program empties.
TEST_F(DiscChainTest, ABurnThatFailsAfterTheEraseKeepsTheMediumsFilesWhereItSays) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    const std::string small = root / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=3m") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    image = small + "/disc.iso";
    MakeProgramFolder(Service::Real, {});
    const std::string first = MakeArchive("first.cwa", 1024 * 1024, 6);
    const ProgramRun one = Session("put " + first + " backup.cwa\ncmd end_session\npoll get_status 100;Writing 400\n");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_TRUE(Extract("/backup.cwa") == CoreTest::ReadFile(first));

    const std::string second = MakeArchive("second.cwa", 3 * 1024 * 1024 + 512 * 1024, 7);
    const ProgramRun two = Session("put " + second + " backup.cwa\ncmd end_session\npoll get_status 100;Writing 400\n");
    EXPECT_EQ(two.status, 1) << two.err;
    const std::smatch kept = [&] {
        std::smatch match;
        std::regex_search(two.err, match, std::regex("before it was erased are kept in ([^\n]+?)(\\.? \\[|\n|$)"));
        return match;
    }();
    ASSERT_FALSE(kept.empty()) << two.err;
    const std::string folder = kept[1];
    EXPECT_TRUE(folder.starts_with(DataFolder() + "/")) << folder;
    EXPECT_TRUE(CoreTest::ReadFile(folder + "/backup.cwa") == CoreTest::ReadFile(first)) << "the earlier archive is kept";
    EXPECT_NE(CoreTest::ReadFile(root / "logs/cdw.log").find("kept in " + folder), std::string::npos);
}

// The burning driver's lines in the service's log: each operation entered and
// left as trace lines naming the driver and the operation, and no line of the
// driver without its kind. (The service's log holds its last run only: the
// burn's own debug lines are gone with an earlier run.)
TEST_F(DiscChainTest, TheDriversLogLinesNameTheirKindUnitAndOperation) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Real, {});
    const std::string archive = MakeArchive("archive.cwa", 256 * 1024, 4);
    const ProgramRun run = Session("put " + archive + " backup.cwa\ncmd stop_after_erase\ncmd end_session\n"
                                   "cmd end_session\npoll get_status 100;Writing 400\n");
    ASSERT_NE(run.out.find("100;Writing DVD"), std::string::npos) << run.out << run.err;
    for (int i = 0; i < 1500 && Process::IsProcessRunning("cwdiscd", true); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string log = CoreTest::ReadFile(root / "logs/cwdiscd.log");
    const std::string head = "\\|[0-9]+\\|[0-9]+\\|[^|\n]+\\|62985780\\|";
    // Open is 62985801.
    for (const std::string& line : {"\nT" + head + ">>\\|62985801\n", "\nT" + head + "<<\\|62985801\n"})
        EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\n" << log;
    EXPECT_FALSE(std::regex_search(log, std::regex("\n " + head))) << "a driver line without its kind:\n" << log;
}

// Another disc-writing service of the user, watching a command folder of its
// own, is not this client's: the client starts its own and gets its answer.
TEST_F(DiscChainTest, AServiceOfAnotherCommandFolderIsNotTakenForOurs) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Real, {"cdw/timeout=60"});
    const std::string other = root / "other";
    fs::create_directories(other);
    ::chmod(other.c_str(), 0700);
    Core::Platform::ChildProcess foreign = Core::Platform::ChildProcess::Start(
        {program + "/cwdiscd", "-l", root / "logs/other.log", "-f", other + "/action.in"});
    ASSERT_TRUE(foreign.Started());
    Process::Entry listed;
    for (int i = 0; i < 1500 && !(Process::Read(foreign.Pid(), listed) && listed.name == "cwdiscd"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(listed.name, "cwdiscd");

    const ProgramRun run = Session("value media_type\n");

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("timed out"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(other + "/action.out")) << "the other service was asked nothing";
    EXPECT_FALSE(foreign.IsFinished()) << "nor shut down";
    ::kill(foreign.Pid(), SIGTERM);
    EXPECT_TRUE(foreign.WaitFor(10000));
}

TEST_F(DiscChainTest, SilentServiceTimesOut) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Silent, {"cdw/timeout=2"});
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Session("value media_type\n");
    // Far below the default of an hour: the setting's 2 s were kept, even
    // on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("cd action timed out: open"), std::string::npos) << run.err;
    const std::string errors = CoreTest::ReadFile(root / "logs/errors.log");
    EXPECT_NE(errors.find("12053383,cd action timed out: open"), std::string::npos) << errors;
    EXPECT_NE(errors.find("90699441,CD/DVD request timeout"), std::string::npos) << errors;
}

// A service that stops answering is ended when the program that started it
// ends: it is not left running.
TEST_F(DiscChainTest, AServiceThatStopsAnsweringEndsWithTheProgramThatStartedIt) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Hung, {"cdw/timeout=2"});
    const ProgramRun run = Session("value media_type\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("cd action timed out: open"), std::string::npos) << run.err;
    const std::string pidText = CoreTest::ReadFile(root / "temp/cwdiscd.pid");
    const pid_t pid = static_cast<pid_t>(std::atol(pidText.c_str()));
    ASSERT_GT(pid, 0) << pidText;
    EXPECT_NE(::kill(pid, 0), 0) << "the service " << pid << " still runs";
}

TEST_F(DiscChainTest, MissingServiceFailsAtOnce) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    MakeProgramFolder(Service::Missing, {});
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Session("value media_type\n");
    // Not the wait for an answer (an hour by default).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("Unable to start " + program + "/cwdiscd"), std::string::npos) << run.err;
}

// "shutdown" with no service running deletes the command files a service
// left, writes nothing (not even the folder) and starts no service.
TEST_F(DiscChainTest, ShutdownWithoutAServiceDeletesTheCommandFilesAndWritesNothing) {
    CW_ONLY_IN_OWN_PID_NAMESPACE();
    CoreTest::IsolateProcessRegistry(root.Path());
    Core::GetObjectRegistry()->SetString("config/temp_dir", Core::MString((root / "temp").c_str()));
    EXPECT_EQ(DiscService::CdAction("shutdown", ""), "");
    EXPECT_FALSE(fs::exists(root / "temp")) << "no command file, not even its folder";

    fs::create_directories(root / "temp");
    for (const char* file : {"action.in", "action.out"}) std::ofstream(root / ("temp/" + std::string(file))) << "action=open\r\n";
    EXPECT_EQ(DiscService::CdAction("shutdown", ""), "");
    EXPECT_TRUE(fs::is_empty(root / "temp")) << "the command files are gone, and nothing came in their place";
    EXPECT_FALSE(Process::IsProcessRunning("cwdiscd"));
}

}  // namespace
