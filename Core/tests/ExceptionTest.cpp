/*
 * Checks the text a failure carries as it passes out through nested Guarded calls, and what is
 * written to "errors.log" on the way. The ErrorLog tests each log to a folder of their own, so
 * Log() returns just the lines of the running test. The tests after them do not use that folder.
 */
#include "ErrorLog.h"
#include "FailureText.h"
#include "Object/Exception.h"
#include "ObjectTestSupport.h"
#include "Platform/System.h"
#include "TempFolder.h"
#include "Thread/MCriticalSection.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using namespace Core;

namespace {

class ErrorLog : public CoreTest::ErrorLogTest {};

}  // namespace

TEST_F(ErrorLog, ChainsCodesOutermostFirstWithOneSuffixAndOneLinePerLevel) {
    const std::string text = CoreTest::FailureText([] {
        Guarded(11111111, [] { Guarded(22222222, [] { Raise(33333333, "Out of range"); }); });
    });
    EXPECT_EQ(text, "11111111,22222222,33333333,Out of range" + CoreTest::LocSuffix());

    const std::string log = Log();
    // A line is a time, a tab, a number, the text and two spaces before the line end. The text may
    // hold no line break, so a split entry would not match.
    const std::regex line(R"(\d+-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t-?\d+: ([^\r\n]*)  \r\n)");
    std::vector<std::string> bodies;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) bodies.push_back((*it)[1]);
    // Three codes but two lines: each Guarded logs the text with its own code in front, while
    // Raise logs nothing.
    ASSERT_EQ(bodies.size(), 2u) << log;
    EXPECT_EQ(bodies[0], "22222222,33333333,Out of range" + CoreTest::LocSuffix());
    EXPECT_EQ(bodies[1], text);
}

TEST_F(ErrorLog, ForeignFailuresAreUnknownErrors) {
    EXPECT_EQ(CoreTest::FailureText([] { Guarded(44444444, [] { throw std::runtime_error("boom"); }); }),
              "44444444,Unknown Error" + CoreTest::LocSuffix());
    // An empty Exception text stays empty behind the code's comma; "Unknown Error" is for foreign
    // types.
    EXPECT_EQ(CoreTest::FailureText([] { Guarded(44444444, [] { throw Exception(""); }); }), "44444444," + CoreTest::LocSuffix());
}

TEST_F(ErrorLog, SystemTextAndLineBreaksStayOnOneLine) {
    EXPECT_EQ(CoreTest::FailureText([] { RaiseWithSystemText(1, "Open", 0); }), "1,Open, ");
    EXPECT_EQ(CoreTest::FailureText([] { RaiseWithSystemText(1, "Open", ENOENT); }), "1,Open, No such file or directory");
    LogException("a\r\nb");
    // CR and LF each become a space, hence two between a and b. Below, a tab is kept and the
    // escape character is spelled out as \x1b.
    EXPECT_NE(Log().find(": a  b  \r\n"), std::string::npos) << Log();
    LogException("tab\tesc\x1b[1m");
    EXPECT_NE(Log().find(": tab\tesc\\x1b[1m  \r\n"), std::string::npos) << Log();
}

TEST_F(ErrorLog, SuffixIsAddedOnlyOnce) {
    EXPECT_EQ(std::string(AddLocInfo("x[MTID:1]y")), "x[MTID:1]y");
    EXPECT_EQ(std::string(AddLocInfo("x")), "x" + CoreTest::LocSuffix());
}

TEST_F(ErrorLog, UnexpandedLogFolderSwitchesTheLogOff) {
    SetLogDir((folder.Path() + "/%NOSUCH%").c_str());
    LogException("lost");
    // Back to the folder that Log() reads, to show that "lost" was not written there.
    SetLogDir(folder.Path().c_str());
    EXPECT_EQ(Log(), "");
}

TEST(ErrorTexts, DestructorGuardLogsAndSwallows) {
    EXPECT_NO_THROW(GuardedNoThrow(55555555, [] { Raise(1, "x"); }));
}

TEST(AppPath, IsTheExecutableFolderWithASlash) {
    const std::string path = GetAppPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(path.front(), '/');
}
