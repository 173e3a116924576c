// A settings file that cannot be read ends the job program at its start
// with the one line that says why, and nothing that blames the folders.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using E2E::JobWorld;

TEST(DamagedSettings, AZeroByteIsToldByItsOwnLineAlone) {
    JobWorld world;
    // The data folder's own path, as the message names it.
    const std::string settings = world.Path("common/Morvane/Cairnstow/2/cairnstow.ini");
    const std::string good = CoreTest::ReadFile(settings);
    int lines = 0;
    for (char c : good) lines += c == '\n';
    CoreTest::WriteFile(settings, good + "job/timeout=5" + std::string(1, '\0') + "\r\n");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, world.Path("src")));

    std::string output;
    EXPECT_EQ(world.RunJob({"daily.xml"}, output), 255);
    EXPECT_NE(output.find("Damaged settings file " + settings + ": line " + std::to_string(lines + 1) +
                          " holds a zero byte"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("unable to create a required directory"), std::string::npos) << output;
    EXPECT_EQ(output.find("write access"), std::string::npos) << output;
}
