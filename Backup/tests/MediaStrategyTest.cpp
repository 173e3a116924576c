/*
 * Runs the media strategies against a scripted device and observer and compares the outcome with
 * exact records. A test fills the scripts, builds a strategy on the rig's handle, calls it, and
 * then checks the result, the events the observer heard and the operations the device logged, both
 * in order. Waits are mostly recorded instead of slept, so a status loop runs at once and ends
 * when its script says so. The object registry and the log files outlive a single test, which is
 * why some tests put a setting back or use a job name of their own.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "MediaDoubles.h"

#include "IO/IFileSystemHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using BackupTest::FakeDevice;
using BackupTest::Quiet;
using BackupTest::QuietBurn;
using BackupTest::RecordingObserver;
using BackupTest::Script;
using CoreTest::FailureText;
using Strings = std::vector<std::string>;

// A device held by the handle that the strategy takes, and an observer.
struct Rig {
    // The raw pointer is kept so that a test can script the device and read its calls; the rig
    // never deletes it. It must stay declared before the handle, which is initialised from it.
    FakeDevice* device = new FakeDevice;
    MediaStrategy::FileSystemRef fileSystem{device};
    // Tests declare the strategy after the rig, so the strategy is destroyed first and the address
    // of this observer stays valid for as long as the strategy holds it.
    RecordingObserver observer;
};

// Events of kind 2 and 3 with both texts empty, in the observer's "<kind>:<first>:<second>" form.
// They enclose each question and each wait.
const std::string kPause = "2::", kResume = "3::";

using BackupTest::StartsWith;

// ---- fixed and network targets

struct RoomCase {
    const char* name;
    friend void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }
    // What the device answers for "free_space", as text; an empty answer means the room is
    // unknown.
    const char* freeSpace;
    bool removable;
    Script answers;  // to the questions, in turn
    bool ok;
    // The complete list of events, so a question too many fails the case as surely as a missing
    // one.
    Strings heard;
};

class FixedMediaTest : public ::testing::TestWithParam<RoomCase> {};

// The drive question and the room question are separate steps. A removable drive is asked about
// first, and a non-zero answer there ends the request before room matters; after that the room
// question repeats until there is enough room or the observer answers non-zero.
TEST_P(FixedMediaTest, NewMediaNeedsRoomAndAsksWrappedInTheWatchdogPause) {
    Rig rig;
    rig.device->values["free_space"] = GetParam().freeSpace;
    rig.observer.answers[MediaObserver::kRequest] = GetParam().answers;
    Quiet<MediaStrategy> strategy(rig.fileSystem);
    strategy.removableDrive = GetParam().removable;
    // Asserted, since without the observer no question would be heard and the checks below would
    // mean nothing.
    ASSERT_TRUE(strategy.AddObserver(&rig.observer));
    EXPECT_EQ(strategy.RequestNewMedia("/media/stick", "Next Volume."), GetParam().ok);
    EXPECT_EQ(rig.observer.heard, GetParam().heard);
}

const std::string kInsert = "1:Next Volume.:Please insert a new media in /media/stick";
const std::string kFree = "1:Next Volume.:Out of space. Free some space on /media/stick to continue";

// The limit lies at 5373952 bytes: that number passes without a question, and 5373951 leads to the
// request to free space. RemovableCancelled has ample room and still fails, because its "1"
// answers the insert question. With unknown room the answers "0", "0", "1" give three rounds, each
// with its own pause and resume, and the third ends the request.
INSTANTIATE_TEST_SUITE_P(
    Room, FixedMediaTest,
    ::testing::Values(RoomCase{"EnoughRoomAsksNothing", "5373952", false, {}, true, {}},
                      RoomCase{"OneByteShortAsksToFreeSpace", "5373951", false, {"1"}, false, {kPause, kFree, kResume}},
                      RoomCase{"RemovableAsksForMediaFirst", "5373952", true, {"0"}, true, {kPause, kInsert, kResume}},
                      RoomCase{"RemovableCancelled", "9999999999", true, {"1"}, false, {kPause, kInsert, kResume}},
                      RoomCase{"UnknownRoomAsksUntilCancelled", "", false, {"0", "0", "1"}, false,
                               {kPause, kFree, kResume, kPause, kFree, kResume, kPause, kFree, kResume}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaStrategyTest, OnlyARemovableDriveOrADeviceTakesANewMedium) {
    Rig rig;
    Quiet<MediaStrategy> fixed(rig.fileSystem);
    EXPECT_FALSE(fixed.TakesNewMedia("/srv"));
    // Changed on a living strategy: the answer has to follow the drive at the time of the call,
    // not at construction. The device strategy below says yes although its own flag is still
    // false.
    fixed.removableDrive = true;
    EXPECT_TRUE(fixed.TakesNewMedia("/media/stick"));
    Quiet<RemovableMediaStrategy> device(rig.fileSystem, "");
    EXPECT_TRUE(device.TakesNewMedia("/srv"));
}

// Text that is not a number gives -1, the same value as an unknown size, so callers have one case
// to handle. The first number does not fit into 32 bits and would come back cut if a narrower type
// were used on the way. No observer is added, and the media calls still succeed.
TEST(MediaStrategyTest, RoomAndLargestFileAreTheFileSystemsNumbers) {
    struct Case {
        const char* answer;
        int64_t number;
    } cases[] = {{"123456789012", 123456789012}, {"", -1}, {"lots", -1}, {"-1", -1}};
    for (const Case& c : cases) {
        Rig rig;
        rig.device->values["free_space"] = c.answer;
        rig.device->values["max_file_size"] = c.answer;
        MediaStrategy strategy(rig.fileSystem);
        EXPECT_EQ(strategy.FreeSpace(), c.number) << c.answer;
        EXPECT_EQ(strategy.MaxFileSize(), c.number) << c.answer;
        EXPECT_TRUE(strategy.MediaReady());
        EXPECT_TRUE(strategy.PrepareMedia(true, true));
        EXPECT_TRUE(strategy.FinalizeMedia());
    }
}

// Ten observers fit and the eleventh is refused. Observer 3 answers 2 to kind 0, which becomes the
// result and stops the round, so observer 4 hears nothing.
TEST(MediaStrategyTest, TenObserversAndTheFirstNonZeroAnswerWins) {
    Rig rig;
    MediaStrategy strategy(rig.fileSystem);
    RecordingObserver observers[11];
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(strategy.AddObserver(&observers[i]));
    EXPECT_FALSE(strategy.AddObserver(&observers[10]));
    observers[3].answers[0] = {"2"};
    EXPECT_EQ(strategy.NotifyObservers(0, "50", "Erasing"), 2);
    EXPECT_EQ(observers[3].heard, Strings{"0:50:Erasing"});
    // Has to be checked before the next notification: nobody answers kind 1 with anything but 0,
    // so that one reaches all ten and would fill this list too.
    EXPECT_TRUE(observers[4].heard.empty()) << "later observers are not asked";
    EXPECT_EQ(strategy.NotifyObservers(1, "t", "r"), 0);
    EXPECT_TRUE(observers[10].heard.empty());
}

// ---- disc targets

struct DiscWaitCase {
    const char* name;
    friend void PrintTo(const DiscWaitCase& c, std::ostream* os) { *os << c.name; }
    Script status;             // answers of "get_status"
    Script stopAnswers;        // the observer's answers to the status events
    Script stopAfterEraseReply;
    // Compared as a prefix, because an error text may go on after the part given here.
    const char* result;        // "true", "false" or the start of the error
    Strings heard;             // besides the pause first and the resume last
    // Whether the strategy is expected to end the disc service: "shutdown" is the last command and
    // EndDiscService runs once.
    bool shutDown;
};

class DiscWaitTest : public ::testing::TestWithParam<DiscWaitCase> {};

// An erase polls "get_status" until the percentage reaches 100, passing each status to the
// observer and acting on the answer. The outcome may be true, false or an error, and the pause
// must be lifted in all three.
TEST_P(DiscWaitTest, EraseWaitsForTheDiscServiceAndObeysTheStatusAnswers) {
    Rig rig;
    rig.device->commands["get_status"] = GetParam().status;
    rig.device->commands["stop_after_erase"] = GetParam().stopAfterEraseReply;
    rig.observer.answers[MediaObserver::kStatus] = GetParam().stopAnswers;
    QuietBurn strategy(rig.fileSystem, "/jobs/daily.xml");
    strategy.AddObserver(&rig.observer);
    bool done = false;
    const std::string failure = FailureText([&] { done = strategy.PrepareMedia(false, true); });
    // The failure is looked at first, because done stays false when PrepareMedia throws and an
    // error would otherwise pass for a plain "false".
    const std::string result = failure != "<no failure>" ? failure : done ? "true" : "false";
    EXPECT_TRUE(StartsWith(result, GetParam().result)) << result;
    Strings heard{kPause};
    heard.insert(heard.end(), GetParam().heard.begin(), GetParam().heard.end());
    // Expected even in the cancelled cases, so the resume has to be sent while the error is on its
    // way out.
    heard.push_back(kResume);
    EXPECT_EQ(rig.observer.heard, heard);
    EXPECT_EQ(strategy.discServiceEnded, GetParam().shutDown ? 1 : 0);
    EXPECT_EQ(rig.device->calls.back() == "shutdown", GetParam().shutDown);
    // The first wait is one second. front() also needs at least one recorded wait, which holds as
    // long as the strategy sleeps before it gives up on an empty status.
    EXPECT_EQ(strategy.sleeps.front(), 1000u);
}

// The error's number and the start of its text; used as a prefix by the disc and the removable
// tests.
const char* const kCancelled = "74806135,Operation Cancelled";

// A status reads "percent;task": "50;Erasing" is heard as "0:50:Erasing", while "Erasing" without
// a semicolon is all task and leaves the percentage empty. An empty status ends the wait with
// false and is not reported. Answer 1 cancels. Answer 2 sends "stop_after_erase": a reply of "1"
// lets the erase finish, "0" cancels. The accepted case needs "0" as its second answer, because
// the last answer of a script repeats and the 2 would be given again at 100.
INSTANTIATE_TEST_SUITE_P(
    Answers, DiscWaitTest,
    ::testing::Values(DiscWaitCase{"HundredEndsTheWait", {"50;Erasing", "100;Erasing"}, {}, {}, "true", {"0:50:Erasing", "0:100:Erasing"}, false},
                      DiscWaitCase{"NinetyNineGoesOn", {"99;Erasing", ""}, {}, {}, "false", {"0:99:Erasing"}, false},
                      DiscWaitCase{"NoSemicolonIsTheTask", {"Erasing", "100;Done"}, {}, {}, "true", {"0::Erasing", "0:100:Done"}, false},
                      DiscWaitCase{"EmptyAnswerFails", {""}, {}, {}, "false", {}, false},
                      DiscWaitCase{"Stop", {"10;Erasing"}, {"1"}, {}, kCancelled, {"0:10:Erasing"}, true},
                      DiscWaitCase{"StopAfterEraseAccepted", {"10;Erasing", "100;Erasing"}, {"2", "0"}, {"1"}, "true",
                                   {"0:10:Erasing", "0:100:Erasing"}, false},
                      DiscWaitCase{"StopAfterEraseRefused", {"10;Erasing"}, {"2"}, {"0"}, kCancelled, {"0:10:Erasing"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscMediaTest, AStopAfterEraseThatTheServiceTakesIsLogged) {
    Rig rig;
    rig.device->commands["get_status"] = {"10;Erasing", "100;Erasing"};
    rig.device->commands["stop_after_erase"] = {"1"};
    rig.observer.answers[MediaObserver::kStatus] = {"2", "0"};
    // The log names the job after its file. The wait cases above cause the same warning under
    // "daily", so this test needs a name of its own to find its own line.
    QuietBurn strategy(rig.fileSystem, "/jobs/stopafter.xml");
    strategy.AddObserver(&rig.observer);
    EXPECT_TRUE(strategy.PrepareMedia(false, true));
    EXPECT_TRUE(BackupTest::LogHasLineEndingWith(
        "cairnstow.log", ",stopafter,BACKUP WARNING(233): Backup will stop once media preparation is finished."));
}

// Without the erase flag the call succeeds at once: no command goes to the device and not even a
// pause reaches the observer.
TEST(DiscMediaTest, OnlyAnEraseIsPrepared) {
    Rig rig;
    QuietBurn strategy(rig.fileSystem, "/jobs/daily.xml");
    strategy.AddObserver(&rig.observer);
    EXPECT_TRUE(strategy.PrepareMedia(true, false));
    EXPECT_TRUE(rig.device->calls.empty());
    EXPECT_TRUE(rig.observer.heard.empty());
}

TEST(DiscMediaTest, QuestionsReadinessAndRoom) {
    Rig rig;
    // Taken in turn by the three MediaReady calls below; just "1" counts as ready, and "no" is
    // treated like "0".
    rig.device->commands["media ready"] = {"1", "0", "no"};
    rig.device->values["free_space"] = "700000000";
    rig.observer.answers[MediaObserver::kRequest] = {"0", "1"};
    QuietBurn strategy(rig.fileSystem, "/jobs/daily.xml");
    strategy.AddObserver(&rig.observer);
    EXPECT_TRUE(strategy.MediaReady());
    EXPECT_FALSE(strategy.MediaReady());
    EXPECT_FALSE(strategy.MediaReady());
    EXPECT_TRUE(strategy.RequestNewMedia("sr0:", "No media in drive."));
    EXPECT_FALSE(strategy.RequestNewMedia("sr0:", "No media in drive."));
    // The tray is ejected and loaded for both questions, also for the second one, which the
    // observer refuses.
    EXPECT_EQ(rig.device->calls, (Strings{"media ready", "media ready", "media ready", "eject", "load", "eject", "load"}));
    const std::string asked = "1:No media in drive.:Please insert a new media in sr0:";
    EXPECT_EQ(rig.observer.heard, (Strings{kPause, asked, kResume, kPause, asked, kResume}));
    EXPECT_EQ(strategy.FreeSpace(), 700000000);
    // No "max_file_size" was scripted, so the device answers with empty text, which reads as -1.
    EXPECT_EQ(strategy.MaxFileSize(), -1);
}

struct FinalizeCase {
    const char* name;
    friend void PrintTo(const FinalizeCase& c, std::ostream* os) { *os << c.name; }
    bool laptopDrive;
    bool fileOnMedia;
};

class DiscFinalizeTest : public ::testing::TestWithParam<FinalizeCase> {};

TEST_P(DiscFinalizeTest, WaitsForTheBackgroundJobThenClosesTheSession) {
    CoreTest::TempFolder media;
    // The disc's own name of the file, which names no local path: the disc's
    // file system says whether it is there.
    const std::string file = "sr0:/backup.cwa";
    // The job bears the case's name, so the log line searched for at the end cannot come from
    // another case.
    const std::string job = media / (std::string(GetParam().name) + ".xml");
    // Set before the strategy is built and put back to "0" before FinalizeMedia runs. The laptop
    // case passes only if the constructor reads the setting and keeps it. Putting it back keeps
    // later tests from seeing a laptop drive.
    Core::GetObjectRegistry()->SetString("config/cdw/laptop_drive", GetParam().laptopDrive ? "1" : "0");
    Rig rig;
    rig.device->commands["get_status_background_job"] = {"100;Copying"};
    rig.device->commands["get_status"] = {"100;Closing"};
    rig.device->values["file_name"] = file;
    if (GetParam().fileOnMedia) rig.device->present.insert(file);
    QuietBurn strategy(rig.fileSystem, job.c_str());
    Core::GetObjectRegistry()->SetString("config/cdw/laptop_drive", "0");
    strategy.AddObserver(&rig.observer);
    // True in the case with the missing file as well: that costs a warning in the log, not the
    // result.
    EXPECT_TRUE(strategy.FinalizeMedia());
    // The order is the point: the background job has to reach 100 before "end_session" is sent,
    // and closing is then waited for through "get_status". A laptop drive gets neither eject nor
    // load, and so no eight-second wait at the end.
    Strings calls{"get_status_background_job", "end_session", "get_status"};
    if (!GetParam().laptopDrive) calls.insert(calls.end(), {"eject", "load"});
    EXPECT_EQ(rig.device->calls, calls);
    EXPECT_EQ(rig.observer.heard, (Strings{kPause, "0:100:Copying", "0:100:Closing", kResume}));
    EXPECT_EQ(strategy.sleeps.back() == 8000u, !GetParam().laptopDrive);
    const std::string warning = "," + std::string(GetParam().name) +
                                ",BACKUP WARNING(198): Cannot find backup file on media. Please verify the backup manually.";
    // Compares two truths, so the warning must be there when the file is missing and must be
    // absent when it is found.
    EXPECT_EQ(BackupTest::LogHasLineEndingWith("cairnstow.log", warning), !GetParam().fileOnMedia);
}

// The second and the third case each change one flag of the first, so a failure points to the
// drive or to the file.
INSTANTIATE_TEST_SUITE_P(Drives, DiscFinalizeTest,
                         ::testing::Values(FinalizeCase{"TrayCycled", false, true}, FinalizeCase{"LaptopDrive", true, true},
                                           FinalizeCase{"FileMissing", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiscMediaTest, AStopDuringTheBackgroundWaitEndsTheServiceBeforeTheSessionIsWritten) {
    Rig rig;
    rig.device->commands["get_status_background_job"] = {"40;Copying"};
    rig.observer.answers[MediaObserver::kStatus] = {"1"};
    QuietBurn strategy(rig.fileSystem, "/jobs/daily.xml");
    strategy.AddObserver(&rig.observer);
    EXPECT_TRUE(StartsWith(FailureText([&] { strategy.FinalizeMedia(); }), kCancelled));
    // "end_session" must not appear: the cancellation at 40 percent leaves the session unwritten.
    EXPECT_EQ(rig.device->calls, (Strings{"get_status_background_job", "shutdown"}));
    EXPECT_EQ(strategy.discServiceEnded, 1);
    EXPECT_EQ(rig.observer.heard.back(), kResume);
}

// ---- removable file systems

TEST(RemovableMediaTest, PrepareModesAndTheWaitOnTheDevicesStatus) {
    struct Case {
        bool format, erase;
        // The mode sent to the device: 2 when formatting, whatever the erase flag says, 1 for an
        // erase alone, 0 for neither.
        const char* call;
    } cases[] = {{true, true, "prepare 2"}, {false, true, "prepare 1"}, {false, false, "prepare 0"}};
    for (const Case& c : cases) {
        Rig rig;
        // The tenth field, after nine semicolons, is the device's error number; "0" and empty both
        // mean no error.
        rig.device->status = {"30;Formatting;;;;;;;;0", "100;Formatting;;;;;;;;"};
        Quiet<RemovableMediaStrategy> strategy(rig.fileSystem, "/jobs/daily.xml");
        strategy.AddObserver(&rig.observer);
        EXPECT_TRUE(strategy.PrepareMedia(c.format, c.erase));
        // GetStatus leaves no entry in the calls, so the start is the one operation recorded.
        EXPECT_EQ(rig.device->calls, Strings{c.call});
        EXPECT_EQ(rig.observer.heard, (Strings{kPause, "0:30:Formatting", "0:100:Formatting", kResume}));
    }
}

TEST(RemovableMediaTest, FailuresOfTheDevice) {
    {
        Rig rig;
        // Error number 17 in the tenth field ends the wait with a failure that names the task.
        rig.device->status = {"30;Formatting;;;;;;;;17"};
        Quiet<RemovableMediaStrategy> strategy(rig.fileSystem, "");
        strategy.AddObserver(&rig.observer);
        EXPECT_TRUE(StartsWith(FailureText([&] { strategy.PrepareMedia(true, false); }), "99824375,An error occurred when Formatting"));
        EXPECT_EQ(rig.device->calls, Strings{"prepare 2"}) << "an error leaves the device's service running";
        EXPECT_EQ(rig.observer.heard.back(), kResume);
    }
    {
        Rig rig;
        rig.device->status = {"30;Closing"};
        // On the disc a 2 can ask for a stop after the erase; here it cancels, and the device is
        // told to "terminate", unlike after an error of its own.
        rig.observer.answers[MediaObserver::kStatus] = {"2"};
        Quiet<RemovableMediaStrategy> strategy(rig.fileSystem, "");
        strategy.AddObserver(&rig.observer);
        EXPECT_TRUE(StartsWith(FailureText([&] { strategy.FinalizeMedia(); }), kCancelled));
        EXPECT_EQ(rig.device->calls, (Strings{"finalize 1", "terminate"}));
    }
    {
        Rig rig;
        // The device refuses to start, so FinalizeMedia returns false before the first wait.
        rig.device->started = false;
        Quiet<RemovableMediaStrategy> strategy(rig.fileSystem, "");
        EXPECT_FALSE(strategy.FinalizeMedia());
        EXPECT_TRUE(strategy.sleeps.empty()) << "nothing to wait for";
    }
}

TEST(RemovableMediaTest, NewMediaIsEjectedAskedForAndLoadedWithoutARoomCheck) {
    Rig rig;
    rig.observer.answers[MediaObserver::kRequest] = {"1"};
    Quiet<RemovableMediaStrategy> strategy(rig.fileSystem, "");
    strategy.AddObserver(&rig.observer);
    EXPECT_FALSE(strategy.RequestNewMedia("/dev/st0", "Next Volume."));
    // The medium is loaded again although the observer cancelled.
    EXPECT_EQ(rig.device->calls, (Strings{"eject", "load"}));
    EXPECT_EQ(rig.observer.heard, (Strings{kPause, "1:Next Volume.:Please insert a new media in /dev/st0", kResume}));
    // Both numbers come from the device's own methods, not from its values. 4096 is far below the
    // room that a fixed target demands, yet no question about space was heard.
    EXPECT_EQ(strategy.FreeSpace(), 4096);
    EXPECT_EQ(strategy.MaxFileSize(), 1024);
}

TEST(RemovableMediaTest, AFileSystemWithoutRemovableMediaFailsAndTheLogNamesTheSetting) {
    CoreTest::TempFolder folder;
    // A local folder is no removable file system. Building the strategy on it still works; the
    // type is found wrong on first use.
    RemovableMediaStrategy strategy(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + folder.Path()).c_str())), "");
    EXPECT_NE(FailureText([&] { strategy.MediaReady(); }).find("Bad type"), std::string::npos);
    EXPECT_TRUE(BackupTest::LogHasLineHolding("backup.log", "config/cdw/removablefs"));
}

}  // namespace
