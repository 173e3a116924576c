// Feeds mutated job files to the schedule reader: every input must be read
// or refused without a crash, a leak or undefined behaviour.
#include "JobParser.h"
#include "ScheduleOutput.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Discard(const char*, size_t) {}

// One file in a folder of the fuzzer's own, rewritten for every input.
const std::string& InputPath() {
    static const CoreTest::TempFolder folder;
    static const std::string path = [] {
        ScheduleOutput::SetSink(Discard);
        return folder / "job.xml";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
    JobFileSchedules read;
    ReadJobFileSchedules(path, read);
    for (const auto& options : read.accepted) {
        if (options->GetValue("id") == nullptr || options->GetValue("jobfile") == nullptr) std::abort();
    }
    return 0;
}
