// liboptionstore.so as its users reach it: loaded with dlopen by absolute
// path, its three functions looked up by name.
#include "BackupLog.h"
#include "IsolatedRegistry.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

using GetOptionFn = int (*)(const char*, char*, int);
using SetOptionFn = int (*)(const char*, const char*);
using ApplicationEventFn = int (*)(int, int, const char*, const char*, const char*);

// One registry and log folder for the process: the library computes its log
// path once, at its first call.
class OptionStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new CoreTest::TempFolder;
        CoreTest::IsolateProcessRegistry(root->Path());
        // Set before the library is called, because its first event fixes the log path for the
        // rest of the process.
        Core::GetObjectRegistry()->SetString("config/log_dir", Core::MString(root->Path().c_str()));
        // RTLD_NOW resolves the library's functions while it loads, so a missing one fails at the
        // assertion below and not in the middle of a later test.
        library = ::dlopen((std::string(Core::GetAppPath()) + "liboptionstore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        getOption = reinterpret_cast<GetOptionFn>(::dlsym(library, "GetOption"));
        setOption = reinterpret_cast<SetOptionFn>(::dlsym(library, "SetOption"));
        applicationEvent = reinterpret_cast<ApplicationEventFn>(::dlsym(library, "ApplicationEvent"));
        // dlsym answers null for an unknown name; the tests call through these pointers without a
        // further check.
        ASSERT_TRUE(getOption && setOption && applicationEvent);
    }

    // The registry saves into the folder when it closes; only then does the
    // folder go.
    static void TearDownTestSuite() {
        Core::CloseObjectRegistry();
        delete root;
        root = nullptr;
    }

    // The lines appended to cairnstow.log since the last call.
    static std::string NewLogText() {
        // Reads the whole file and cuts off what was handed out before. The log must not be
        // shorter than "seen" here, or substr throws; a test that moves the log away has to put it
        // back before calling this.
        const std::string text = CoreTest::ReadFile(root->Path() + "/cairnstow.log");
        const std::string fresh = text.substr(seen);
        seen = text.size();
        return fresh;
    }

    // A pointer, so that TearDownTestSuite decides when the folder is deleted: after the registry
    // has closed.
    static inline CoreTest::TempFolder* root = nullptr;
    static inline void* library = nullptr;
    static inline GetOptionFn getOption = nullptr;
    static inline SetOptionFn setOption = nullptr;
    static inline ApplicationEventFn applicationEvent = nullptr;
    // Length of the log text already handed out. It is shared by the tests, so one that looks at
    // its own lines first calls NewLogText to pass over earlier ones.
    static inline size_t seen = 0;
};

TEST_F(OptionStoreTest, GetOptionAnswersTheSizeNeededOrCopies) {
    ASSERT_EQ(setOption("test/value", "abcdef"), 0);
    // Six characters and the NUL make 7.
    EXPECT_EQ(getOption("test/value", nullptr, 0), 7);
    char buffer[16];
    // Filled with a known letter so that a copy into a buffer that is too small would show in
    // buffer[0].
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(getOption("test/value", buffer, 6), 7);  // no room for the NUL: nothing copied
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(getOption("test/value", buffer, 7), 0);
    EXPECT_STREQ(buffer, "abcdef");
    // A missing setting counts as the empty value, which still needs one character for the NUL.
    EXPECT_EQ(getOption("test/missing", nullptr, 0), 1);
    EXPECT_EQ(getOption("test/missing", buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(OptionStoreTest, ValuesWithVariablesAreExpandedBeforeTheyAreMeasured) {
    ::setenv("CWTEST_OPTION_DIR", root->Path().c_str(), 1);
    // The stored text holds the variable, while the expected size and the copied value are those
    // of the expanded path.
    ASSERT_EQ(setOption("test/dir", "%CWTEST_OPTION_DIR%/sub"), 0);
    const std::string expected = root->Path() + "/sub";
    EXPECT_EQ(getOption("test/dir", nullptr, 0), static_cast<int>(expected.size()) + 1);
    char buffer[4096];
    ASSERT_EQ(getOption("test/dir", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), expected);
    // log_dir itself, as the link catalogue reads it.
    EXPECT_EQ(getOption("log_dir", nullptr, 0), static_cast<int>(root->Path().size()) + 1);
}

TEST_F(OptionStoreTest, SetOptionWritesTheSettingsFile) {
    ASSERT_EQ(setOption("test/saved", "kept"), 0);
    // Read back through the registry under "config/" + name, which also shows the prefix that
    // SetOption adds.
    EXPECT_EQ(Core::GetObjectRegistry()->GetString("config/test/saved"), Core::MString("kept"));
}

struct EventCase {
    const char* name;
    int type;
    int code;
    const char* source;
    const char* where;
    const char* text;
    // Starts with the comma that follows the time.
    const char* tail;  // the line after its time
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

// Takes WithParamInterface and not TestWithParam, because OptionStoreTest already brings the Test
// base and a second one would make the class ambiguous.
class ApplicationEventTest : public OptionStoreTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ApplicationEventTest, WritesTheEventLine) {
    // Passes over the lines of earlier tests, so that the next call returns this event alone.
    NewLogText();
    const EventCase& c = GetParam();
    ASSERT_EQ(applicationEvent(c.type, c.code, c.source, c.where, c.text), 0);
    const std::string line = NewLogText();
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    // 19 is the length of a time such as "2024-03-05 21:14:09". Asserted before the cuts below,
    // since substr(19) throws on a shorter line.
    ASSERT_GE(line.size(), 19u);
    EXPECT_TRUE(std::regex_match(line.substr(0, 19), time)) << line;
    EXPECT_EQ(line.substr(19), c.tail);
}

// The codes in the tails are sums: type 2 gives 360 + 900 = 1260, and the scheduler's status gives
// 140 + 100 + 3000 = 3240. Type 5 has no word, so the blank after the source stands directly
// before "(1)".
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationEventTest,
    ::testing::Values(EventCase{"WarningOfType2", 2, 360, "general", "", "x", ",,GENERAL WARNING(1260): x\r\n"},
                      EventCase{"Scheduler", 0, 140, "Scheduler", "w", "y", ",w,SCHEDULER STATUS(3240): y\r\n"},
                      EventCase{"SchedulerAnyCase", 1, 1, "sCHEDULER", "", "z", ",,SCHEDULER WARNING(3501): z\r\n"},
                      EventCase{"UnknownTypeHasNoWord", 5, 1, "a", "", "z", ",,A (1): z\r\n"},
                      EventCase{"Status", 0, 140, "GENERAL", "", "Started Cairnstow GUI",
                                ",,GENERAL STATUS(240): Started Cairnstow GUI\r\n"}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(OptionStoreTest, LogPathIsFixedAtTheFirstCall) {
    ASSERT_EQ(applicationEvent(0, 1, "GENERAL", "", "first"), 0);
    CoreTest::TempFolder elsewhere;
    // The registry takes the new folder, but the library keeps the path of its first event:
    // "second" must turn up in the old log, and the new folder must have none.
    ASSERT_EQ(setOption("log_dir", elsewhere.Path().c_str()), 0);
    ASSERT_EQ(applicationEvent(0, 1, "GENERAL", "", "second"), 0);
    EXPECT_EQ(CoreTest::ReadFile(elsewhere / "cairnstow.log"), "");
    EXPECT_NE(NewLogText().find("second"), std::string::npos);
    // Puts the setting back, because later tests share this registry.
    ASSERT_EQ(setOption("log_dir", root->Path().c_str()), 0);
}

TEST_F(OptionStoreTest, UnwritableLogStillAnswersZero) {
    const std::string log = root->Path() + "/cairnstow.log";
    ASSERT_EQ(applicationEvent(0, 1, "GENERAL", "", "before"), 0);
    // Moves "seen" to the end of the log. After the renames the same file is back with the same
    // length, so the last check finds new text only if "lost" was written after all.
    NewLogText();
    // A folder in the log's place cannot be appended to, by root neither.
    ASSERT_EQ(::rename(log.c_str(), (log + ".kept").c_str()), 0);
    ASSERT_EQ(::mkdir(log.c_str(), 0700), 0);
    EXPECT_EQ(applicationEvent(0, 1, "GENERAL", "", "lost"), 0);
    ::rmdir(log.c_str());
    ASSERT_EQ(::rename((log + ".kept").c_str(), log.c_str()), 0);
    EXPECT_EQ(NewLogText(), "");
}

// EventLine adds the blank whatever the source is, so an empty source leaves ",daily, ERROR(251)"
// with the blank after the comma.
TEST(EventLineTest, AnEmptySourceLeavesTheBlankBeforeTheType) {
    EXPECT_EQ(BackupLog::EventLine("2024-03-05 21:14:09", "daily", "", "ERROR", 251, "A Backup Job Is Already Running"),
              "2024-03-05 21:14:09,daily, ERROR(251): A Backup Job Is Already Running\r\n");
}

}  // namespace
