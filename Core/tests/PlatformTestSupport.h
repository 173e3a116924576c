// What the platform tests share: the helper program, results it writes, and
// environment variables set for one test.
#pragma once

#include "Object/Exception.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace CoreTest {

// The helper program beside the test executable (Core/tests/helpers).
inline std::string HelperPath() { return std::string(Core::GetAppPath()) + "cwplatform_helper"; }

// The content of a result file once it exists, waiting at most timeoutMs.
inline std::optional<std::string> WaitForFile(const std::string& path, uint32_t timeoutMs = 30000) {
    const uint32_t start = Core::Platform::TickCount();
    while (!std::filesystem::exists(path)) {
        if (Core::Platform::TickCount() - start > timeoutMs) return std::nullopt;
        Core::Platform::SleepMs(2);
    }
    return ReadFile(path);
}

}  // namespace CoreTest
