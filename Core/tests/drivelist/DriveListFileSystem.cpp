// A stand-in for the local file system in the path-variable tests: its
// listing of "file://" has three drives and behaves as the environment of the
// process asks (see DriveListApi.h).
#include "IO/IFileSystem.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/MPlugin.h"
#include "drivelist/DriveListApi.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace DriveList {

namespace {

constexpr int kDriveCount = 3;

void Trace(const std::string& event) {
    if (const char* file = std::getenv(CoreTest::kDriveListTraceVariable)) std::ofstream(file, std::ios::app) << event << '\n';
}

// Reads a setting on a thread of its own and waits for it a while. The thread
// is left to finish on its own, so a registry that never answers cannot hang
// the test.
void ReadSettingElsewhere() {
    auto read = std::make_shared<std::promise<void>>();
    std::future<void> done = read->get_future();
    std::thread([read] {
        try {
            Core::GetObjectRegistry()->GetString("config/log_dir");
        } catch (...) {
        }
        read->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        Core::Raise(11946033, "Settings out of reach");
}

}  // namespace

class DriveListFileSystem : public Core::IFileSystem {
public:
    int Open(const Core::MPathString& folder, const Core::MString&) override {
        folder_ = folder;
        return 0;
    }
    void Close() override {}
    bool First() override {
        if (std::getenv(CoreTest::kDriveListFailsVariable) != nullptr) Core::Raise(11946031, "Drive list failed");
        if (std::getenv(CoreTest::kDriveListSettingsVariable) != nullptr) ReadSettingElsewhere();
        current_ = 0;
        return Listed();
    }
    bool Next() override {
        ++current_;
        return Listed();
    }
    Core::MString GetName() override { return Core::MString(("/drive" + std::to_string(current_)).c_str()); }
    Core::MPathString GetPath() override { return folder_; }
    bool Exists(const Core::MPathString&) override { return false; }
    int64_t GetSize() override { return 0; }
    void GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) override {}
    Core::MString GetAttrib() override { return "d"; }
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString&, const Core::MString&) override {
        Core::Raise(Core::kNotImplementedCode, "Not implemented");
    }
    int Delete(const Core::MPathString&) override { return 1; }

private:
    // Traces the entry that became current; the second one names its drive,
    // as a probe that finishes while the list is walked would.
    bool Listed() {
        if (current_ >= kDriveCount) return false;
        Trace("listed " + std::to_string(current_));
        if (current_ == 1) {
            if (const char* name = std::getenv(CoreTest::kDriveListNameVariable))
                Core::MPathString::AddInternalEnv(name, "/drive1");
        }
        return true;
    }

    Core::MPathString folder_{""};
    int current_ = 0;
};

using Factory = Core::MPlugin<Core::IFileSystem, DriveListFileSystem, 11946032>;

}  // namespace DriveList

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) { *plugin = new DriveList::Factory("file"); }
