// A display named but not there, as a terminal in tmux, over ssh or under
// sudo keeps the variable of another session: the job program runs its job
// all the same (it never needs a display), and the programs that show
// windows say in one line that no display can be opened and end, without
// aborting.
#include "JobWorld.h"
#include "ProgramRun.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using E2E::JobWorld;

namespace {

struct StaleDisplay {
    const char* name;
    const char* variable;
    const char* value;
};

void PrintTo(const StaleDisplay& c, std::ostream* out) { *out << c.name; }

const auto kStaleDisplays = ::testing::Values(StaleDisplay{"X", "DISPLAY", ":987"},
                                              StaleDisplay{"Wayland", "WAYLAND_DISPLAY", "cw-no-such-display-987"});

std::string DisplayName(const ::testing::TestParamInfo<StaleDisplay>& info) { return info.param.name; }

// The world's variables, the stale display named and no platform chosen.
class StaleDisplayWorld {
public:
    explicit StaleDisplayWorld(const StaleDisplay& display)
        : platform_("QT_QPA_PLATFORM", nullptr), display_(display.variable, display.value) {}

    JobWorld world;

private:
    CoreTest::ScopedEnvironment platform_;
    CoreTest::ScopedEnvironment display_;
};

class StaleDisplayJob : public ::testing::TestWithParam<StaleDisplay> {};

TEST_P(StaleDisplayJob, RunsTheJob) {
    StaleDisplayWorld stale(GetParam());
    JobWorld& world = stale.world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 3000, 1);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, world.Path("src")));
    std::string output;
    EXPECT_EQ(world.RunJob({"daily.xml"}, output), 0) << output;
    EXPECT_NE(output.find("Backup Completed"), std::string::npos) << output;
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src"), world.Path("out") + world.Path("src"), why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Displays, StaleDisplayJob, kStaleDisplays, DisplayName);

struct WindowProgram {
    const char* name;
    int exitStatus;
};

class StaleDisplayWindows : public ::testing::TestWithParam<StaleDisplay> {};

TEST_P(StaleDisplayWindows, SayItInOneLineAndEnd) {
    StaleDisplayWorld stale(GetParam());
    for (const WindowProgram program : {WindowProgram{"cwmain", 255}, WindowProgram{"cwtray", 1}}) {
        E2E::ProgramRun run(program.name, {});
        EXPECT_EQ(run.Wait(), program.exitStatus) << program.name << ": " << run.Error();
        EXPECT_EQ(run.Error(), std::string(program.name) + ": no display can be opened (" + GetParam().variable + "=" +
                                   GetParam().value + ")\n");
        EXPECT_EQ(run.Output(), "") << program.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, StaleDisplayWindows, kStaleDisplays, DisplayName);

}  // namespace
