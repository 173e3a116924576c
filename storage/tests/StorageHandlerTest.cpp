// The storage handler over copies of the test driver: the scan, the choice of
// driver, the answers of Open and the forwarding to the device.
#include "DiscError.h"
#include "FakeDriverSetup.h"
#include "StorageHandler.h"

#include <ace/Log_Msg.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using StorageTest::FakeDriverEnvironment;
using StorageTest::ProgramFolder;

// Runs StorageHandler over temporary program folders that hold copies of the test driver under
// chosen names. Each test sets the driver's environment first, because a device reads its drives
// and script when it is created. What reached a driver is read back from calls.log, what was
// logged from CapturedLog, and error codes from Disc::GetLastError.
constexpr HandlerFlavour kFlavour{"_", true, false};

// What the calling thread logs through ACE while it lives.
class CapturedLog {
public:
    // The stream is attached before the flag turns stream output on, so no record is sent to a
    // stream that is not there yet.
    CapturedLog() {
        ACE_LOG_MSG->msg_ostream(&text_);
        ACE_LOG_MSG->set_flags(ACE_Log_Msg::OSTREAM);
    }
    // Has to detach before text_ is destroyed, or ACE would keep a pointer to a dead stream.
    ~CapturedLog() {
        ACE_LOG_MSG->clr_flags(ACE_Log_Msg::OSTREAM);
        ACE_LOG_MSG->msg_ostream(nullptr);
    }
    // A copy would detach the stream in its destructor while the first object is still in use.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
};

// The fixture outlives the locals of a test, so the environment and the log folder are still there
// while handlers and their devices are destroyed.
class StorageHandlerTest : public ::testing::Test {
protected:
    // Calls the drivers recorded so far.
    std::string Calls() const { return CoreTest::ReadFile(scratch / "calls.log"); }
    void Environment(const std::string& drives, const std::string& script = {}) {
        environment.emplace(drives, script, scratch.Path());
    }

    // Declared before environment and so destroyed after it: the variables never name a folder
    // that is already gone.
    CoreTest::TempFolder scratch;
    // Optional because the drives and the script are known only in the body of each test.
    std::optional<FakeDriverEnvironment> environment;
};

TEST_F(StorageHandlerTest, TwoDriversOfOneDriveAreJoinedInScanOrderAndTheFirstIsOpened) {
    Environment("sr0:=Writer one");
    // Created with beta first, while the list below expects alpha first: the order comes from the
    // scan, not from the order of creation.
    const ProgramFolder program({"storage_beta.so", "storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);

    ASSERT_TRUE(handler.First());
    EXPECT_EQ(handler.GetName(), "sr0:");
    EXPECT_EQ(handler.GetValue("LABEL"), "Writer one");
    // Both copies read the same environment and report the same sr0:, which has to become one
    // entry with two drivers.
    EXPECT_EQ(handler.GetValue("driver_support_list"), "storage_alpha,storage_beta");
    EXPECT_FALSE(handler.Next());
    EXPECT_EQ(handler.GetName(), "");

    EXPECT_EQ(handler.Open("sr0:", ""), 0);
    EXPECT_NE(Calls().find("storage_alpha Open SR0:\n"), std::string::npos) << Calls();
    // Searched without a drive name, so an Open of any drive by beta would fail the test.
    EXPECT_EQ(Calls().find("storage_beta Open"), std::string::npos) << Calls();
}

TEST_F(StorageHandlerTest, ThePreferredDriverIsChosenFromTheSettingOrTheDriverCommand) {
    Environment("sr0:=Writer one");
    const ProgramFolder program({"storage_alpha.so", "storage_beta.so"});
    StorageHandler handler(program.Path(), "storage_beta", kFlavour);
    EXPECT_EQ(handler.Open("sr0:", ""), 0);
    EXPECT_NE(Calls().find("storage_beta Open SR0:\n"), std::string::npos) << Calls();

    // The name matches storage_alpha in any case, and the choice takes effect at the next Open,
    // over the one given to the constructor.
    EXPECT_EQ(handler.Command("DRIVER", "Storage_Alpha"), "");
    EXPECT_EQ(handler.Open("sr0:", ""), 0);
    EXPECT_NE(Calls().rfind("storage_alpha Open SR0:\n"), std::string::npos) << Calls();
}

TEST_F(StorageHandlerTest, ADriveWithOneDriverIgnoresThePreferredDriver) {
    Environment("sr0:=Writer one");
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "storage_beta", kFlavour);
    EXPECT_EQ(handler.Open("sr0:", ""), 0);
    EXPECT_NE(Calls().find("storage_alpha Open SR0:\n"), std::string::npos) << Calls();
}

TEST_F(StorageHandlerTest, ADriveIsFoundByItsTextUpToTheColonInAnyCase) {
    Environment("sr0:=Writer;disc1:=Image drive");
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);
    // Only "SR0:" takes part in the match; the path after the colon does not.
    EXPECT_EQ(handler.Open("SR0:/backup.cwa", ""), 0);
    EXPECT_EQ(handler.GetPath(), "") << "a successful open keeps no drive text";
    // The device itself answers 1 here, the index of disc1: in its list, and the handler has to
    // answer 0 for success.
    EXPECT_EQ(handler.Open("Disc1:", ""), 0);
    EXPECT_TRUE(handler.Exists("disc1:"));
    // The colon belongs to the name, so the text without it matches nothing.
    EXPECT_FALSE(handler.Exists("disc1"));
}

TEST_F(StorageHandlerTest, OpenAnswersWhatWentWrong) {
    // The script changes only the answer of the device, so the answers 1 and 3 below have to come
    // from the handler itself.
    Environment("sr0:=Writer", "open=-7");
    {
        const ProgramFolder empty({});
        StorageHandler handler(empty.Path(), "", kFlavour);
        EXPECT_EQ(handler.Open("", ""), 1) << "no driver at all";
        EXPECT_FALSE(handler.First());
    }
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);
    // Begins after the handler without drivers is gone, so the first record, which the pattern
    // ties to the start of the text, belongs to sr9:.
    const CapturedLog log;
    EXPECT_EQ(handler.Open("sr9:", ""), 3) << "a drive that no driver reported";
    EXPECT_THAT(log.Text(), ::testing::ContainsRegex(R"(^E\|[0-9]+\|[0-9]+\|[-0-9 :.]+\|92036298\|[0-9]{5}\|[0-9]{8}\|)"
                                                     "The filesystem was unable to find the selected drive!\n"));
    // A failed open keeps the drive text, in upper case, where a successful one leaves it empty.
    EXPECT_EQ(handler.GetPath(), "SR9:");
    EXPECT_EQ(handler.Open("sr0:", ""), -7) << "the device's own refusal";
    EXPECT_NE(log.Text().find("|Unsupported/Unknown device name\n"), std::string::npos) << log.Text();
}

TEST_F(StorageHandlerTest, ALibraryThatFailsToLoadEndsTheScan) {
    Environment("sr0:=Writer");
    const ProgramFolder program({"storage_beta.so"});
    // The broken file sorts before storage_beta.so, so the scan meets it first and the working
    // driver is never listed.
    std::ofstream(program.File("storage_alpha.so")) << "not a library";
    StorageHandler handler(program.Path(), "", kFlavour);
    EXPECT_EQ(handler.Open("", ""), 1);
    EXPECT_FALSE(handler.First());
}

TEST_F(StorageHandlerTest, WithoutADeviceMediaOperationsAnswerNeutralValuesAndAccessDenied) {
    Environment("sr0:=Writer");
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);
    // Numeric answers are turned into text so that one table can hold operations with different
    // result types.
    struct Case {
        const char* operation;
        std::function<std::string()> call;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"Progress", [&] { return std::to_string(handler.Progress()); }, "100"},
        {"FreeSpace", [&] { return std::to_string(handler.FreeSpace()); }, "0"},
        {"MediaReady", [&] { return std::to_string(handler.MediaReady()); }, "0"},
        {"LoadMedia", [&] { return std::to_string(handler.LoadMedia()); }, "0"},
        {"MediaType", [&] { return handler.MediaType(); }, ""},
        {"MediaID", [&] { return handler.MediaID(); }, ""},
        {"SupportedWritingSpeeds", [&] { return std::to_string(handler.SupportedWritingSpeeds()); }, "0"},
        {"EndSession", [&] { return std::to_string(handler.EndSession()); }, "0"},
        {"Command addfile", [&] { return handler.Command("addfile", "/x"); }, "0"},
    };
    for (const auto& c : cases) {
        // Cleared before each call, or the code left by the row before could pass for this one's.
        Disc::SetLastError(0);
        EXPECT_EQ(c.call(), c.answer) << c.operation;
        EXPECT_EQ(Disc::GetLastError(), Disc::kErrorAccessDenied) << c.operation;
    }
}

TEST_F(StorageHandlerTest, TheOpenDeviceAnswersAndCommandsReachIt) {
    Environment("sr0:=Writer", "progress=5,60,100;mediaready=0");
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);
    ASSERT_EQ(handler.Open("sr0:", ""), 0);

    EXPECT_EQ(handler.Command("Erase", "QUICK"), "1");
    EXPECT_EQ(handler.Command("progress", ""), "5");
    // The command and the direct call draw on the same steps: the erase rewound them, the command
    // took 5, and this call takes 60.
    EXPECT_EQ(handler.Progress(), 60);
    EXPECT_EQ(handler.Command("erase", "full"), "1");
    EXPECT_EQ(handler.Command("media ready", ""), "0");
    // The code comes from the device, as it would be kErrorAccessDenied with no drive open.
    EXPECT_EQ(Disc::GetLastError(), Disc::kErrorMediaUnavailable);
    EXPECT_EQ(handler.Command("addfile", "/Backups/Monday.CWA"), "1");
    EXPECT_EQ(handler.Command("unknown", "x"), "");
    EXPECT_EQ(handler.GetName(), "") << "no listing while a drive is open";
    const std::string calls = Calls();
    EXPECT_NE(calls.find("Erase quick\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Erase full\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("AddFile /Backups/Monday.CWA\n"), std::string::npos) << calls;

    handler.Close();
    EXPECT_NE(Calls().rfind("storage_alpha Close\n"), std::string::npos) << "the device is destroyed, which closes it";
}

TEST_F(StorageHandlerTest, AFailureInsideTheDeviceReachesTheCaller) {
    Environment("sr0:=Writer", "throw=MediaType");
    const ProgramFolder program({"storage_alpha.so"});
    StorageHandler handler(program.Path(), "", kFlavour);
    ASSERT_EQ(handler.Open("sr0:", ""), 0);
    // Begins after Open, so the text starts with the failure of MediaType.
    const CapturedLog log;
    EXPECT_THROW(handler.MediaType(), std::runtime_error);
    EXPECT_NE(log.Text().find("|92036298|"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("|Unhandled Exception\n"), std::string::npos) << log.Text();
    // The driver logs its X| line before it throws; the handler adds its own record and lets the
    // exception go on. Searching backwards from position 0 tests whether the text begins with
    // "X|".
    EXPECT_EQ(log.Text().rfind("X|", 0), 0u) << "the driver's line comes first" << log.Text();
    EXPECT_EQ(handler.Progress(), 100) << "the handler goes on";
}

}  // namespace
