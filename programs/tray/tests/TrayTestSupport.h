// A world of the tray's own for each test: a program folder (with stand-in
// programs that record how they were started), a data folder whose
// "cairnstow.ini" names a job folder, lock and start-up folders, and a
// popup over them.
#pragma once

#include "TStatusPopup.h"
#include "TempFolder.h"

#include "Platform/System.h"

#include <sys/stat.h>

#include <QColor>
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace TrayTest {

// The light panel colour of the tray's windows.
inline const QColor kPanel(243, 242, 233);

// Runs the event loop until condition holds, at most timeoutMs.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

class TrayWorld {
public:
    TrayWorld() {
        for (const std::string& folder : {ProgramFolder(), DataFolder(), JobFolder(), root / "locks"})
            std::filesystem::create_directories(folder);
        ::setenv("CAIRNSTOW_LOCK_DIR", (root / "locks").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "xdg").c_str(), 1);
        Settings("job_dir=%APPDATA%//jobs\r\n");
    }

    std::string ProgramFolder() const { return root / "program/"; }
    std::string DataFolder() const { return root / "data"; }
    std::string JobFolder() const { return root / "data/jobs/"; }
    Tray::Folders Folders() const { return {ProgramFolder(), DataFolder()}; }

    void Settings(const std::string& text) const { CoreTest::WriteFile(DataFolder() + "/cairnstow.ini", text); }
    void JobFile(const std::string& name, const std::string& text) const { CoreTest::WriteFile(JobFolder() + name, text); }
    bool HasJobFile(const std::string& name) const { return std::filesystem::exists(JobFolder() + name); }

    // A program of the program folder that appends its path and arguments,
    // one line per start, to the record.
    void StandIn(const std::string& name) const {
        const std::string path = ProgramFolder() + name;
        CoreTest::WriteFile(path, "#!/bin/sh\nprintf '%s' \"$0\" >> '" + Record() +
                                      "'\nfor a in \"$@\"; do printf ' %s' \"$a\" >> '" + Record() +
                                      "'; done\necho >> '" + Record() + "'\n");
        ::chmod(path.c_str(), 0755);
    }
    std::string Record() const { return root / "record.txt"; }
    std::string Recorded() const { return CoreTest::ReadFile(Record()); }

    CoreTest::TempFolder root;
};

}  // namespace TrayTest
