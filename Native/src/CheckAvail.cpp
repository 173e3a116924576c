/*
 * Probes a drive root on a detached thread and publishes the outcome through two atomics. Run
 * tries to list the root, registers the name its marker file may give, and sets the done flag
 * last.
 */
#include "CheckAvail.h"

#include "FolderSearch.h"
#include "IO/MPathString.h"
#include "WinFileAPIWrapper.h"

#include <fstream>
#include <thread>

namespace {

// Both "/mnt/a" and "/mnt/a/" give "/mnt/a/name"; an empty root gives "/name".
std::string Below(const std::string& root, const char* name) {
    return (root.empty() || root.back() != '/' ? root + "/" : root) + name;
}

// The value of the line "name=" of a name=value file; empty when it has none.
std::string NameInMarker(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first such line decides, even with nothing after the "="; "name=DISK1" gives
        // "DISK1".
        if (line.starts_with("name=")) return line.substr(5);
    }
    return {};
}

}  // namespace

Core::MReference<CheckAvail> CheckAvail::Start(const std::string& root) {
    Core::MReference<CheckAvail> probe(new CheckAvail(root));
    // The lambda's own reference keeps the probe alive until Run returns, even when the caller has
    // dropped its one.
    std::thread([probe] { probe->Run(); }).detach();
    return probe;
}

void CheckAvail::Run() {
    const bool available = FolderSearch(Core::MString(root_.c_str())).Valid();
    if (available) {
        const std::string marker = Below(root_, "cwmedia.ini");
        if (WinFileAPIWrapper::FileExists(Core::MString(marker.c_str()))) {
            try {
                const std::string name = NameInMarker(marker);
                if (!name.empty())
                    Core::MPathString::AddInternalEnv(Core::MString(name.c_str()), Core::MString(root_.c_str()));
            } catch (...) {
                // An unreadable marker names nothing; the drive is still listed.
            }
        }
    }
    // Stored before done_, so a thread that sees Done() true also reads the final answer from
    // Available().
    available_.store(available, std::memory_order_release);
    done_.store(true, std::memory_order_release);
}
