// Feeds arbitrary bytes to the two readers of outside text in the service:
// as settings lines (split at line feeds) and as a session process's
// environment block.
#include "SchedulerSettings.h"
#include "SessionEnvironment.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SchedulerSettings settings;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ApplySettingsLine(text.substr(start, end - start), "/opt/cairnstow/", "/var/lib/cw", settings);
        start = end + 1;
    }
    SessionEnvironment::SessionVariables(text);
    SessionEnvironment::DesktopShellNames(text);
    return 0;
}
