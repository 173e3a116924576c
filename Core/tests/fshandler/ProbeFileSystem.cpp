// A probe file system for the file-system handler's tests (see
// ProbeFileSystemApi.h). Built once per scheme; with PROBE_CREATES_NOTHING
// its factory's Create makes nothing.
#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "Object/Exception.h"
#include "Plugin/MPlugin.h"
#include "ProbeFileSystemApi.h"
#include "plugins/TracedPluginApi.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace ProbeFs {

namespace {

// Both counts belong to one library file: each scheme's build has its own copy, so a test asks
// each library separately. They are atomic because the handler's tests request file systems from
// more than one thread.
std::atomic<int> live{0};
std::atomic<int> destroyed{0};

void Trace(const char* event) {
    const char* file = std::getenv(CoreTest::kPluginTraceVariable);
    if (file == nullptr) return;
    // The file is opened for append and closed again for each event, so the line is on disk at
    // once and several libraries can write to the same trace.
    std::ofstream(file, std::ios::app) << event << ' ' << PROBE_SCHEME << '\n';
}

// Runs its destructor when the library is unloaded.
struct UnloadTrace {
    ~UnloadTrace() { Trace("unload"); }
} unloadTrace;

}  // namespace

class ProbeFileSystem : public Core::IFileSystem {
public:
    ProbeFileSystem() { ++live; }
    ~ProbeFileSystem() override {
        --live;
        ++destroyed;
        Trace("destroy object");
    }

    int Open(const Core::MPathString& folder, const Core::MString& mode) override {
        openFolder_ = folder;
        openMode_ = mode;
        // The arguments and the count are stored before anything can raise, so a failed open is
        // recorded too.
        ++openCount_;
        if (folder.Pos("fail") == 1) Core::Raise(11946021, "Probe open failed");
        if (folder.Pos("reenter/") == 1) {
            const Core::MString rest = folder.Right(8);
            const int slash = rest.Pos('/');
            const Core::MReference<Core::IFileSystemHandler> handler(Core::OID(static_cast<int32_t>(rest.Left(slash).ToInt())));
            // This request runs while the outer Open is still in progress. The inner file system
            // is released at the end of the block, so its folder is copied out first.
            Core::MReference<Core::IFileSystem> inner = handler->GetFileSystem(Core::MURLString(rest.Right(slash)));
            innerFolder_ = inner->GetValue("open_folder");
        }
        return 0;
    }
    void Close() override {}
    bool First() override { return false; }
    bool Next() override { return false; }
    Core::MString GetName() override { return ""; }
    Core::MPathString GetPath() override { return openFolder_; }
    bool Exists(const Core::MPathString&) override { return false; }
    int64_t GetSize() override { return 0; }
    void GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) override {}
    Core::MString GetAttrib() override { return ""; }
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString&, const Core::MString&) override {
        Core::Raise(Core::kNotImplementedCode, "Not implemented");
    }
    int Delete(const Core::MPathString&) override { return 1; }

    Core::MString GetValue(const Core::MString& key) override {
        if (key == "open_folder") return openFolder_;
        if (key == "open_mode") return openMode_;
        // The count is returned as text, like the other values; an unknown key gives an empty
        // string.
        if (key == "open_count") return Core::MString(openCount_);
        if (key == "inner_folder") return innerFolder_;
        return "";
    }

private:
    Core::MPathString openFolder_{""};
    Core::MString openMode_;
    Core::MString innerFolder_;
    int openCount_ = 0;
};

#ifdef PROBE_CREATES_NOTHING
class Factory : public Core::MPlugin<Core::IFileSystem, ProbeFileSystem, 11946022> {
public:
    explicit Factory(const char* name) : MPlugin(name) {}
    // The plug-in itself still loads under its name; only the request for an object comes back
    // empty.
    void* Create() override { return nullptr; }
};
#else
using Factory = Core::MPlugin<Core::IFileSystem, ProbeFileSystem, 11946022>;
#endif

}  // namespace ProbeFs

// C linkage keeps the name unmangled, so it must match the symbol string in ProbeFileSystemApi.h.
extern "C" int ProbeLiveObjects() { return ProbeFs::live; }
extern "C" int ProbeDestroyedObjects() { return ProbeFs::destroyed; }

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) { *plugin = new ProbeFs::Factory(PROBE_SCHEME); }
