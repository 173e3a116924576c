// The disc file system against a stand-in for the service exchange and a
// clock of the test's own: the commands it sends, the estimates it answers,
// the completion sequence and the background job.
#include "DiscClock.h"
#include "DiscServiceClient.h"
#include "DiscShared.h"
#include "IsolatedRegistry.h"
#include "MBackgroundCopyErase.h"
#include "MFileSystemCDW.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Each test drives MFileSystemCDW or MBackgroundCopyErase on a fake service. The fake logs a
// request as "action|params", then raises the text in failing or returns the text in answers, with
// an empty string for an action that has neither. A test compares whole call lists, so an extra,
// lost or reordered request fails it.
class DiscCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first: the Set calls below write to the process registry, which must already be
        // the isolated one.
        CoreTest::IsolateProcessRegistryInTemp();
        Set("temp_dir", folder / "temp");
        Set("cdw/temp_dir", folder / "cd");
        Set("cdw/quickerase", "");
        Set("cdw/force_single_session", "");
        // Maps the drive name img0: to a plain file, so the tests need no optical drive. The file
        // itself does not exist until a test writes it.
        Set("cdw/image_drives", "img0:=" + image);
        // This state is shared by the whole process and outlives a file system object, so what an
        // earlier test left would change the course of the next one.
        DiscShared& shared = Shared();
        shared.hw = 0;
        shared.he = 0;
        shared.deferredErase = false;
        shared.copyBeforeWrite = false;
        shared.backgroundRunning = 0;
        shared.backgroundFailure.Set({});
        shared.copyFolder.Set({});
        shared.pendingReopenDrive.Set({});
        // Sleeping only moves the clock forward and returns at once, so waits of minutes take no
        // real time.
        DiscClock::Replace([this] { return now.load(); }, [this](uint32_t ms) { now += ms; });
        DiscService::ReplaceAction([this](const std::string& action, const std::string& params) {
            // The background job sends its requests from a pool thread while the test thread reads
            // the log, so calls and answers are used under the lock.
            const std::lock_guard guard(lock);
            // Logged before the failure check, so a request that fails still shows in the list.
            calls.push_back(action + "|" + params);
            if (failing.count(action) != 0) Core::Raise(DiscService::kMediaErrorCode, failing[action]);
            return answers.count(action) != 0 ? answers[action] : std::string();
        });
    }
    void TearDown() override {
        // Both lambdas capture this fixture, so they must be gone before it is destroyed.
        DiscService::ReplaceAction({});
        DiscClock::Replace({}, {});
    }

    static void Set(const std::string& key, const std::string& value) {
        Core::GetObjectRegistry()->SetString(Core::MString(("config/" + key).c_str()), Core::MString(value.c_str()));
    }
    std::vector<std::string> TakeCalls() {
        const std::lock_guard guard(lock);
        // Hands over the log and leaves it empty, so each check covers just the requests made
        // since the one before.
        return std::exchange(calls, {});
    }
    void Answer(const std::string& action, const std::string& answer) {
        const std::lock_guard guard(lock);
        answers[action] = answer;
    }
    static std::string Text(const Core::MString& text) { return std::string(text.view()); }
    std::string Command(MFileSystemCDW& fs, const std::string& command, const std::string& parameters = "") {
        return Text(fs.Command(Core::MString(command.c_str()), Core::MString(parameters.c_str())));
    }
    // Opens fs on img0: with the service answering the media type.
    void OpenOn(MFileSystemCDW& fs, const std::string& mediaType) {
        // The answer must be in place before Open, which asks for the media type once the drive
        // has opened. "open" has no answer here, and the empty text counts as 0, success.
        Answer("mediatype", mediaType);
        ASSERT_EQ(fs.Open("img0:", ""), 0);
        // Drops the "open" and "mediatype" requests, so a test's first check starts from an empty
        // log.
        TakeCalls();
    }
    // Stages an archive of size bytes (sparse) through the file system.
    void Stage(MFileSystemCDW& fs, int64_t size) {
        // The stream asked for as backup.cwa is written to backup.cwt in cdw/temp_dir; the name
        // ending in .cwa appears there only with "end_session".
        Core::MReference<Core::IByteStream> stream = fs.OpenStream("backup.cwa", "cwo");
        stream->Write("x", 1);
        stream->Close();
        // Stretches the closed file to the wanted length without writing the data. The progress
        // estimate depends on the size, so a test can have a 100 MiB archive at no cost.
        ASSERT_EQ(::truncate((folder / "cd/backup.cwt").c_str(), size), 0);
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Writes an image holding the tree of source through xorriso.
    void Burn(const std::string& source) {
        ASSERT_EQ(Core::Platform::RunAndWait({"xorriso", "-report_about", "FAILURE", "-dev", image, "-map", source, "/", "-commit"}), 0);
    }

    // Declared before image, whose initializer uses it: members are initialized in the order of
    // their declaration.
    CoreTest::TempFolder folder;
    const std::string image = folder / "disc.iso";
    // Atomic because the background job reads and advances it from its own thread. It counts
    // milliseconds.
    std::atomic<uint32_t> now{1000};
    std::mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, std::string> answers;
    std::map<std::string, std::string> failing;
};

TEST_F(DiscCommandsTest, NotABrowsableFileSystem) {
    MFileSystemCDW fs;
    EXPECT_EQ(fs.Open("", ""), -1);
    EXPECT_TRUE(TakeCalls().empty()) << "an empty path sends nothing";
    // Before a successful Open the attribute is "d"; afterwards it is empty, as checked below.
    EXPECT_EQ(Text(fs.GetAttrib()), "d");
    EXPECT_FALSE(fs.First());
    EXPECT_EQ(fs.GetSize(), -1);
    EXPECT_FALSE(fs.Exists("img0:/backup.cwa"));
    EXPECT_THROW(fs.Delete("img0:/backup.cwa"), Core::Exception);

    // Open returns the service's answer as a number. Text that is no number gives 0 and counts as
    // success, while the "3" further down comes back as the error and ends Open before
    // "mediatype".
    Answer("open", "not a number");
    Answer("mediatype", "42:Unknown");
    EXPECT_EQ(fs.Open("img0:", ""), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"open|drive=img0:", "mediatype|"}));
    EXPECT_EQ(Text(fs.GetAttrib()), "");
    EXPECT_EQ(Text(fs.GetValue("media_type")), "DVD");
    TakeCalls();
    Answer("open", "3");
    EXPECT_EQ(fs.Open("sr9:", ""), 3);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"open|drive=sr9:"})) << "no media type after a failed open";
}

// A burnt file is asked for and read back through the file system itself,
// straight from the image: names of the drive's form are no local paths, and
// the service is not asked.
TEST_F(DiscCommandsTest, ABurntFileIsFoundAndReadBackFromTheMedium) {
    std::string bytes(300000, '\0');
    // The pattern repeats after 251 bytes, which does not divide the 2048-byte sector, so data
    // taken from a wrong sector cannot match. The length is no multiple of 2048 either: 992 bytes
    // lie in the last sector, and the padding after them must not be read.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    Write(folder / "tree/backup.cwa", bytes);
    Write(folder / "tree/sub/other.cwa", "o");
    Burn(folder / "tree");
    MFileSystemCDW fs;
    OpenOn(fs, "DVD+RW");

    const struct {
        const char* path;
        bool there;
    } cases[] = {{"img0:/backup.cwa", true},  {"cdw://img0:/backup.cwa", true}, {"backup.cwa", true},
                 {"/backup.cwa", true},        {"IMG0:/backup.cwa", true},       {"img0:/sub/other.cwa", true},
                 {"img0:/missing.cwa", false}, {"img0:/sub", false},             {"img1:/backup.cwa", false}};
    // Names without a drive mean the open one, and the case of the drive name does not matter. A
    // folder is not a file that exists, and img1: is not the drive that is open.
    for (const auto& c : cases) EXPECT_EQ(fs.Exists(c.path), c.there) << c.path;

    Core::MReference<Core::IByteStreamSeek> stream(fs.OpenStream("cdw://img0:/backup.cwa", "r"));
    std::string read;
    // Not a multiple of the sector size, so later reads begin and end in the middle of a sector.
    char buffer[70000];
    for (int64_t got; (got = stream->Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(got));
    EXPECT_TRUE(read == bytes) << read.size() << " bytes read";
    // Ten bytes before the end of 300000 is 299990. The read that follows asks for 70000 bytes and
    // must stop at the end of the file with 10.
    EXPECT_EQ(stream->Seek(-10, 'e'), 299990);
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 10);
    EXPECT_EQ(std::string(buffer, 10), bytes.substr(299990));
    // Offset 123456 is byte 576 of the file's sector 60, so a seek must work inside a sector and
    // backwards from the end.
    EXPECT_EQ(stream->Seek(123456, 'b'), 123456);
    ASSERT_EQ(stream->Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), bytes.substr(123456, 4));
    EXPECT_THROW(stream->Write("x", 1), Core::Exception);
    stream->Close();
    EXPECT_THROW(fs.OpenStream("img0:/missing.cwa", "r"), Core::Exception);
    EXPECT_TRUE(TakeCalls().empty()) << "the service is not asked";
    EXPECT_FALSE(std::filesystem::exists(folder / "cd/backup.cwt")) << "a read stages nothing";
}

TEST_F(DiscCommandsTest, FreeSpaceFallsBackWhenTheServiceFails) {
    MFileSystemCDW fs;
    OpenOn(fs, "DVD+RW");
    Answer("freespace", "9000000000");
    // The service's 9000000000 is not passed on: the result is 3.9 GiB in whole bytes.
    EXPECT_EQ(Text(fs.GetValue("free_space")), "4187593113");
    failing["freespace"] = "no drive";
    // A failed request raises nothing here; the caller gets 650 MiB instead.
    EXPECT_EQ(Text(fs.GetValue("free_space")), "681574400");
    EXPECT_EQ(Text(fs.GetValue("no such key")), "");
}

TEST_F(DiscCommandsTest, StagedArchiveIsNamedAfterTheDrive) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Stage(fs, 10);
    EXPECT_TRUE(std::filesystem::exists(folder / "cd/backup.cwt"));
    EXPECT_EQ(Text(fs.GetValue("file_name")), "img0:/backup.cwa");
    fs.Close();
    EXPECT_FALSE(std::filesystem::exists(folder / "cd/backup.cwt")) << "Close deletes the staged file";
}

TEST_F(DiscCommandsTest, BurnProgressAndTheCompletionSequenceOnce) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Stage(fs, 104857600);
    EXPECT_EQ(Command(fs, "end_session"), "");
    EXPECT_TRUE(std::filesystem::exists(folder / "cd/backup.cwa"));
    EXPECT_FALSE(std::filesystem::exists(folder / "cd/backup.cwt"));
    // The staged file takes its final name before "addfile", because the request carries the .cwa
    // path.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"addfile|filepath=" + folder / "cd/backup.cwa" + "\r\noriginal=1", "endsession|"}));
    EXPECT_EQ(Shared().hw, 1);

    Answer("progress", "1");
    // The service's "1" only says that the job still runs; the percentage comes from the clock.
    // The estimate for these 100 MiB is 360 s, so 180 s give 50. After 580 s the time is past the
    // estimate, and the figure stays at 99 until the service itself answers 100.
    now += 180000;
    EXPECT_EQ(Command(fs, "get_status"), "50;Writing CD-RW");
    now += 400000;
    EXPECT_EQ(Command(fs, "get_status"), "99;Writing CD-RW");
    TakeCalls();

    Answer("progress", "100");
    EXPECT_EQ(Command(fs, "get_status"), "100;Writing CD-RW");
    // The order matters: the drive is closed and the service shut down before the medium is loaded
    // and opened again.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"progress|", "close|", "shutdown|", "loadmedia|drive=img0:", "open|drive=img0:"}));
    EXPECT_EQ(Command(fs, "get_status"), "100;Writing CD-RW");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"progress|"})) << "the sequence runs once";

    EXPECT_EQ(Command(fs, "ejectmedia"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "cd/backup.cwa")) << "a completed burn's local archive goes";
}

TEST_F(DiscCommandsTest, FailedBurnKeepsTheArchiveAndRunsNoSequence) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Stage(fs, 1000);
    Command(fs, "end_session");
    TakeCalls();
    failing["progress"] = "There was a problem with the optical drive or media(29): Input/output error";
    EXPECT_THROW(Command(fs, "get_status"), Core::Exception);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"progress|"}));
    // Loading resets the write state for the next archive, but deletes the local archive only
    // after a completed burn.
    Command(fs, "load media");
    EXPECT_TRUE(std::filesystem::exists(folder / "cd/backup.cwa")) << "the archive survives a failed burn";
    EXPECT_EQ(Shared().hw, 0) << "load starts the next archive on a loaded medium";
}

// The service refuses the archive: no session is burnt, so a later status of
// 100 (the service's last job, long done) must not count as this burn's end.
TEST_F(DiscCommandsTest, RefusedArchiveIsNoCompletedBurnAndSurvivesTheEject) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Stage(fs, 1000);
    failing["addfile"] = "There was a problem with the optical drive or media(-1): Error adding storage file";
    EXPECT_THROW(Command(fs, "end_session"), Core::Exception);
    Answer("progress", "100");
    // The status text passes the service's 100 on, so it looks like success; only the file left
    // after the eject shows that no burn was counted.
    EXPECT_EQ(Command(fs, "get_status"), "100;Writing CD-RW");
    EXPECT_EQ(Command(fs, "ejectmedia"), "");
    EXPECT_TRUE(std::filesystem::exists(folder / "cd/backup.cwa")) << "the only copy of the archive stays";
}

TEST_F(DiscCommandsTest, EraseNowOrLeftToTheBackgroundJob) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Command(fs, "erase", "quick");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"erase|quickerase=1"}));
    EXPECT_EQ(Shared().he, 1);
    Answer("progress", "1");
    // Half of the 70 s estimated for a quick CD erase.
    now += 35000;
    EXPECT_EQ(Command(fs, "get_status"), "50;Erasing CD-RW");
    TakeCalls();

    Command(fs, "erase");
    EXPECT_TRUE(TakeCalls().empty()) << "without quick erase the erase is left to the job";
    EXPECT_TRUE(Shared().deferredErase);
    // While the erase is deferred, the figure is still 50 after five more seconds, and the service
    // is not asked for progress.
    now += 5000;
    EXPECT_EQ(Command(fs, "get_status"), "50;Erasing CD-RW");
    EXPECT_TRUE(TakeCalls().empty()) << "nothing is asked while the erase waits";
    EXPECT_EQ(Command(fs, "get_status_background_job"), "100;Preparing Media");
    // The service has no answer for "mediaready" yet, and the empty text is reported as "0".
    EXPECT_EQ(Command(fs, "media ready"), "0");
    Answer("mediaready", "1");
    EXPECT_EQ(Command(fs, "media ready"), "1");
}

TEST_F(DiscCommandsTest, StopAfterEraseFailsOneEndSession) {
    MFileSystemCDW fs;
    OpenOn(fs, "CD-RW");
    Stage(fs, 10);
    // Sets a stop that a single "end_session" uses up. That call raises before any request is
    // sent, so the staged archive remains for the second call to burn.
    EXPECT_EQ(Command(fs, "stop_after_erase"), "1");
    try {
        Command(fs, "end_session");
        ADD_FAILURE() << "end_session burnt";
    } catch (const Core::Exception& e) {
        EXPECT_NE(e.Message().find("98723428,Stopping backup job after erase"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Shared().hw, 0);
    Command(fs, "end_session");
    EXPECT_EQ(TakeCalls().size(), 2u) << "the second one burns";
}

// A DVD's first write starts the job on the pool: it copies the medium's
// tree, erases and reopens, and "end_session" waits for it and then burns the
// copies with the archive.
TEST_F(DiscCommandsTest, FirstWriteOnADvdCopiesErasesAndReopensFirst) {
    Write(folder / "old/old.cwa", "earlier archive");
    Write(folder / "old/sub/notes.txt", "notes");
    Burn(folder / "old");
    // Set before the first write, because the job may ask for progress as soon as it has sent the
    // erase; 100 ends its wait at the first question.
    Answer("progress", "100");
    MFileSystemCDW fs;
    OpenOn(fs, "DVD+RW");
    Core::MReference<Core::IByteStream> stream = fs.OpenStream("backup.cwa", "cwo");
    // Opening for writing only marks the copy as due; the job itself starts with the first Write.
    EXPECT_TRUE(Shared().copyBeforeWrite);
    stream->Write("new archive", 11);
    // A second write while the job may still be running: it must add to the same staged file, as
    // the "new archive!" below shows.
    stream->Write("!", 1);
    stream->Close();
    EXPECT_EQ(Command(fs, "end_session"), "");
    EXPECT_EQ(Shared().backgroundRunning, 0);
    const std::string copies = Shared().copyFolder.Get();
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(CoreTest::ReadFile(copies + "/old.cwa"), "earlier archive");
    EXPECT_EQ(CoreTest::ReadFile(copies + "/sub/notes.txt"), "notes");
    // The first six requests are the job's, the rest those of "end_session". The copies go in by
    // top-level entry, so the folder sub is added once with notes.txt inside it, and the new
    // archive comes last.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"erase|quickerase=0", "progress|", "close|", "shutdown|", "loadmedia|drive=img0:",
                                                     "open|drive=img0:", "addfile|filepath=" + copies + "/old.cwa\r\noriginal=1",
                                                     "addfile|filepath=" + copies + "/sub\r\noriginal=1",
                                                     "addfile|filepath=" + folder / "cd/backup.cwa" + "\r\noriginal=1", "endsession|"}));
    EXPECT_EQ(CoreTest::ReadFile(folder / "cd/backup.cwa"), "new archive!");
    EXPECT_EQ(Command(fs, "get_status"), "100;Writing DVD");
    EXPECT_FALSE(std::filesystem::exists(copies)) << "the copies go once the burn completed";
    EXPECT_TRUE(Shared().copyFolder.Get().empty());
}

// After an erase the copies may be all that is left of the medium: a burn
// that failed keeps them on disk, but the next medium's session is without them.
TEST_F(DiscCommandsTest, CopiesOfAnErasedMediumOutliveAFailedBurn) {
    Write(folder / "old/old.cwa", "earlier archive");
    Burn(folder / "old");
    Answer("progress", "100");
    MFileSystemCDW fs;
    OpenOn(fs, "DVD+RW");
    Core::MReference<Core::IByteStream> stream = fs.OpenStream("backup.cwa", "cwo");
    stream->Write("new", 3);
    stream->Close();
    Command(fs, "end_session");
    // Read before the eject, which clears the shared name while the folder stays on disk.
    const std::string copies = Shared().copyFolder.Get();
    failing["progress"] = "There was a problem with the optical drive or media(29): Input/output error";
    EXPECT_THROW(Command(fs, "get_status"), Core::Exception);
    Command(fs, "eject");
    EXPECT_EQ(CoreTest::ReadFile(copies + "/old.cwa"), "earlier archive");
    EXPECT_TRUE(std::filesystem::exists(folder / "cd/backup.cwa"));
    EXPECT_TRUE(Shared().copyFolder.Get().empty()) << "no later session burns them";
}

TEST_F(DiscCommandsTest, FailedCopyEndsTheJobBeforeTheErase) {
    std::string broken(40 * 2048, '\0');
    // Sector 16 gets the start of an ISO 9660 volume descriptor and the rest stays zero, so the
    // image looks like a disc but its tree cannot be read. The literal is split because C and D
    // are hexadecimal digits and would otherwise belong to the \x escape.
    broken.replace(16 * 2048, 6, "\x01" "CD001");
    Write(image, broken);
    Shared().backgroundDrive.Set("img0:");
    // True asks for the copy before the erase. Run is called directly, so the job has ended when
    // it returns.
    MBackgroundCopyErase job(true);
    job.Run();
    EXPECT_EQ(Shared().backgroundRunning, 0);
    EXPECT_TRUE(TakeCalls().empty()) << "no erase after a failed copy";
    // A new object that was never opened still reports the failure, because the job leaves it in
    // the shared state.
    MFileSystemCDW fs;
    try {
        Command(fs, "end_session");
        ADD_FAILURE() << "end_session burnt";
    } catch (const Core::Exception& e) {
        EXPECT_NE(e.Message().find("Unable to copy the medium before erasing it"), std::string::npos) << e.Message();
    }
}

TEST_F(DiscCommandsTest, EraseThatNeverEndsIsGivenUp) {
    Answer("progress", "1");
    // No file system is opened here, so the test sets the drive, the kind of medium and the erase
    // mode that the job reads.
    Shared().backgroundDrive.Set("img0:");
    Shared().isDvd = true;
    Shared().quickErase = true;
    const uint32_t start = now;
    MBackgroundCopyErase job(false);
    job.Run();
    EXPECT_EQ(Shared().backgroundRunning, 0);
    EXPECT_GE(now - start, 180000u) << "three times the quick DVD erase's 60 s";
    // Leaves 10 s above the limit for the last wait between two progress questions.
    EXPECT_LT(now - start, 190000u);
    EXPECT_NE(Shared().backgroundFailure.Take().find("did not end in time"), std::string::npos);
}

}  // namespace
