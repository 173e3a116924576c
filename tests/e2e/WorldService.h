// The staged scheduler service of a job world, as the install leaves it: the
// data folder and the main program recorded in the machine registry, the
// service installed and started on its plain back end with its output in the
// world's "service" folder; stopped and removed again when the object goes,
// also after a failed check.
//
//     JobWorld world;
//     E2E::WorldService service(world);
//     ASSERT_TRUE(service.Start()) << service.Output();
//     ... write a job due at E2E::HourMinuteSecond(std::time(nullptr) + 5) ...
#pragma once

#include "JobWorld.h"

#include <ctime>
#include <string>

namespace E2E {

class WorldService {
public:
    explicit WorldService(const JobWorld& world);
    ~WorldService();
    WorldService(const WorldService&) = delete;
    WorldService& operator=(const WorldService&) = delete;

    // Installs and starts it and waits until its folder watcher runs; false
    // when one of them failed.
    bool Start();
    // What the service wrote so far, and what its management actions wrote.
    std::string Output() const;
    std::string ActionsOutput() const;

private:
    const JobWorld& world_;
    bool installed_ = false;
};

// The local time of day of when, "HH:MM:SS", as a schedule's StartTime.
std::string HourMinuteSecond(time_t when);

}  // namespace E2E
