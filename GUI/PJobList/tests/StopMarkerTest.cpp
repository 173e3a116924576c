// The uninstaller's stop marker, looked for at every tick of the jobs page:
// seen when it comes, also after the program folder was made again, and no
// longer once it went.
#include "StopMarker.h"
#include "TempFolder.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StopMarker, IsSeenWhenItComesAndNoLongerOnceItWent) {
    CoreTest::TempFolder folder;
    const std::string program = folder.Path() + "/program/";
    std::filesystem::create_directories(program);
    JobList::StopMarker marker(program, nullptr);
    EXPECT_FALSE(marker.Present());
    QTest::qWait(100);
    EXPECT_FALSE(marker.Present());

    CoreTest::WriteFile(program + "stop.action", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker.Present(); }, 30000));
    EXPECT_TRUE(marker.Present());
    std::filesystem::remove(program + "stop.action");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marker.Present(); }, 30000));

    // A program folder made again in the place of the watched one.
    std::filesystem::remove_all(program);
    QTest::qWait(100);
    EXPECT_FALSE(marker.Present());
    std::filesystem::create_directories(program);
    CoreTest::WriteFile(program + "stop.action", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker.Present(); }, 30000));
}

}  // namespace
