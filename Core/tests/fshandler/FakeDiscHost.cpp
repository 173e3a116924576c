// A stand-in for the disc host program, started by the file-system handler
// without arguments. It takes the host's named lock, appends "started <pid>"
// to the file $CW_FAKE_HOST_MARKER and holds the lock until the file
// "$CW_FAKE_HOST_MARKER.stop" appears, for at most 30 s. Without the
// variable, or when the lock is held already, it ends at once.
#include "Platform/NamedLock.h"
#include "Platform/System.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main() {
    const char* marker = std::getenv("CW_FAKE_HOST_MARKER");
    if (marker == nullptr) return 2;
    Core::Platform::NamedLock lock("Cairnstow FS Host Process");
    if (!lock.TryAcquire()) return 1;
    std::ofstream(marker, std::ios::app) << "started " << ::getpid() << '\n';
    const std::string stop = std::string(marker) + ".stop";
    for (int step = 0; step < 3000 && !std::filesystem::exists(stop); ++step) Core::Platform::SleepMs(10);
    return 0;
}
