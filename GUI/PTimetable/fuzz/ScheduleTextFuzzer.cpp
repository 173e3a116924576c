// Any job name makes a job-runner argument that the scheduler's split gives
// back whole, and any start-time text steps to a valid time of day.
#include "Platform/ProcessLauncher.h"
#include "ScheduleText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> argv =
        Core::Platform::SplitCommandLine("\"p\" " + Core::Platform::QuoteArgument(text) + " -r001");
    if (argv != std::vector<std::string>{"p", text, "-r001"}) std::abort();
    const std::vector<std::string> run =
        Core::Platform::SplitCommandLine("\"p\" " + Timetable::JobRunArguments(text, "002"));
    if (run != std::vector<std::string>{"p", text + ".xml", "-r002"}) std::abort();

    const int caret = size > 0 ? data[0] % 10 : 0;
    for (bool up : {true, false}) {
        const std::string stepped = Timetable::StepStartTime(text, caret, up);
        const bool valid = stepped.size() == 8 && stepped[2] == ':' && stepped[5] == ':' &&
                           std::stoi(stepped.substr(0, 2)) < 24 && std::stoi(stepped.substr(3, 2)) < 60 &&
                           std::stoi(stepped.substr(6, 2)) < 60;
        if (!valid) std::abort();
    }
    return 0;
}
