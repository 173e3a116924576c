// What the engine runtime's tests share: one isolated registry, log folder
// and script folder per test process (set up before any test runs), and
// readers of the logs written there.
#pragma once

#include "TempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BackupTest {

// The process's scratch root; logs go to Root() + "/logs", commands run in
// Root() + "/scripts".
const std::string& Root();
std::string LogFolder();
std::string ScriptFolder();

// The lines of a log in the log folder (CR LF removed); empty when missing.
std::vector<std::string> LogLines(const std::string& name);
// Whether a line of the log ends with tail.
bool LogHasLineEndingWith(const std::string& name, const std::string& tail);
// Whether a line of the log holds part.
bool LogHasLineHolding(const std::string& name, const std::string& part);

// Writes an executable script (mode 0755) and answers its path.
std::string WriteScript(const std::string& path, const std::string& text);

// Waits up to timeoutMs for condition, checking every 10 ms.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 30000);


// Whether text starts with start.
inline bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A clock the test sets, for the code that takes its tick source.
inline uint32_t fakeTick = 0;
inline uint32_t FakeTicks() { return fakeTick; }

}  // namespace BackupTest

#include <chrono>
#include <thread>

template <class Condition>
bool BackupTest::WaitUntil(Condition condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
