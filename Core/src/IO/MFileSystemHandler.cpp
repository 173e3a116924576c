#include "MFileSystemHandler.h"

#include "Container/IList.h"
#include "DiscHost.h"
#include "Object/Exception.h"
#include "Object/MReferenceHandler.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace Core {

namespace {

constexpr int kGetFileSystemCode = 94659166;
constexpr int kLoadCode = 50812322;
constexpr int kResolveCode = 20172509;
constexpr int kCreateCode = 89177607;
constexpr int kOpenCode = 48540828;

constexpr int kUnknownSchemeCode = 81597685;
constexpr int kSingletonTimeoutCode = 86883838;
constexpr int kNothingCreatedCode = 83258240;

constexpr int kSingletonWaitPasses = 100;
constexpr uint32_t kSingletonWaitStepMs = 100;

const char* const kFileSystemInterface = "Core::IFileSystem";

// The mark of the calling thread in the owner table.
int ThreadMark() { return Platform::CurrentThreadId() + 5; }

}  // namespace

MFileSystemHandler::MFileSystemHandler(const MString& pluginFolder, const MReference<IPluginHandler>& pluginHandler,
                                       const MReference<IObjectRegistry>& settings)
    : folder_(pluginFolder), pluginHandler_(pluginHandler), settings_(settings) {
    LOG("Loading file system handler");
    SetName("FileSystemHandler");
}

MFileSystemHandler::~MFileSystemHandler() { LOG("Closing file system handler"); }

MReference<IFileSystem> MFileSystemHandler::GetFileSystem(MURLString url) {
    return Guarded(kGetFileSystemCode, [&] {
        LOG("url: " + url + "\n");
        if (IsDiscUrl(url)) {
            url = RewriteDiscUrl(url);
            if (!DiscHostRunning()) StartDiscHost(Setting(ConfigKeys::kRemote));
            // The probe and the start are not looked at, and what they leave
            // in errno (the spawn's child shares it) explains no later failure.
            errno = 0;
        }
        const MString scheme = url.GetType().LowerCase();
        const MReference<IPlugin> plugin = FindPlugin(scheme, url);
        if (!plugin.IsValid()) {
            // The library that failed may be the one that serves it.
            std::string text = "Unknown url type: " + std::string(scheme.view());
            if (const std::string failure = LoadFailure(); !failure.empty())
                text += " (a plug-in failed to load: " + failure + ")";
            RaiseWithSystemText(kUnknownSchemeCode, text, errno);
        }
        return Guarded(kResolveCode, [&] { return Resolve(plugin, scheme, url); });
    });
}

void MFileSystemHandler::Close() {
    // Taken out under the lock, released after it: releasing a singleton runs
    // its plug-in's destructor.
    std::map<MString, MReference<IPlugin>> plugins;
    std::map<MString, MReference<IFileSystem>> singletons;
    std::lock_guard lock(mutex_);
    plugins.swap(plugins_);
    singletons.swap(singletons_);
    folderLoaded_ = false;
    loadFailure_.clear();
}

MString MFileSystemHandler::Setting(const char* key) {
    // The process's registry is asked late: it may itself need the handler
    // while it is being made.
    const MReference<IObjectRegistry> registry = settings_.IsValid() ? settings_ : IObjectRegistry::GetInstance();
    return registry->GetString(MString(ConfigKeys::kConfigPrefix) + key);
}

MReference<IPlugin> MFileSystemHandler::MappedPlugin(const MString& scheme) {
    std::lock_guard lock(mutex_);
    const auto found = plugins_.find(scheme);
    return found == plugins_.end() ? MReference<IPlugin>() : found->second;
}

MReference<IPlugin> MFileSystemHandler::FindPlugin(const MString& scheme, const MURLString& url) {
    MReference<IPlugin> plugin = MappedPlugin(scheme);
    if (plugin.IsValid()) return plugin;
    {
        std::lock_guard lock(mutex_);
        if (folderLoaded_) return plugin;
    }
    Guarded(kLoadCode, [&] {
        LOG("loading plugins\n");
        if (url.Pos("file://") > 0) {
            LoadAndMap(folder_ + "/PLocalFS*.so");
            plugin = MappedPlugin(scheme);
            if (plugin.IsValid()) return;
        }
        LoadAndMap(folder_);
        std::lock_guard lock(mutex_);
        folderLoaded_ = true;
    });
    return plugin.IsValid() ? plugin : MappedPlugin(scheme);
}

std::string MFileSystemHandler::LoadFailure() {
    std::lock_guard lock(mutex_);
    return loadFailure_;
}

void MFileSystemHandler::LoadAndMap(const MString& path) {
    // A library that cannot be loaded is named in errors.log by the plug-in
    // handler, once; the plug-ins that did load serve their schemes.
    try {
        pluginHandler_->Load(path);
    } catch (const Exception& failure) {
        std::lock_guard lock(mutex_);
        // Without its location marks: the text goes into another failure.
        if (loadFailure_.empty()) loadFailure_ = failure.Message().substr(0, failure.Message().find("[MTID:"));
    }
    const MReference<IConstList<MReference<IPlugin>>> list = pluginHandler_->GetPlugins();
    if (!list.IsValid()) return;

    // The list is the plug-in handler's own and may lose entries meanwhile:
    // when it shrank, the walk steps back so that no entry is skipped.
    std::vector<std::pair<MString, MReference<IPlugin>>> found;
    int index = 0;
    int remembered = list->Count();
    for (;;) {
        const int count = list->Count();
        if (count < remembered && index > 0) {
            --index;
            --remembered;
        }
        if (index >= count) break;
        MReference<IPlugin> plugin = list->Get(index);
        if (plugin.IsValid() && plugin->GetInterfaceName() == kFileSystemInterface) {
            LOG("plugin: " + plugin->GetName() + "\n");
            found.emplace_back(plugin->GetName(), std::move(plugin));
        }
        ++index;
    }

    // Handles that the mapping displaces land in found and go after the lock.
    std::lock_guard lock(mutex_);
    for (auto& [name, plugin] : found) std::swap(plugins_[name], plugin);
}

MReference<IFileSystem> MFileSystemHandler::Resolve(const MReference<IPlugin>& plugin, const MString& scheme,
                                                    const MURLString& url) {
    const int self = ThreadMark();
    const bool singleton = Setting(ConfigKeys::kCache).Pos(scheme) > 0;
    MReference<IFileSystem> fs;
    bool cachedHere = false;  // a new shared object entered the cache in this call
    if (singleton) {
        for (;;) {
            fs = TakeCached(scheme, self);
            if (fs.IsValid()) break;
            // Declared before the lock, so that an object which lost the race
            // to the cache (another thread cached one meanwhile, and the next
            // pass waits for that) is released after it.
            MReference<IFileSystem> made = CreateFileSystem(plugin);
            std::lock_guard lock(mutex_);
            if (singletons_.try_emplace(scheme, made).second) {
                fs = made;
                cachedHere = true;
                break;
            }
        }
    } else {
        fs = CreateFileSystem(plugin);
    }
    {
        std::lock_guard lock(mutex_);
        owners_[scheme] = self;
    }
    try {
        Guarded(kOpenCode, [&] { fs->Open(url.GetPath(), ""); });
    } catch (...) {
        // A new shared object that failed to open is not kept.
        if (cachedHere) {
            std::lock_guard lock(mutex_);
            const auto cached = singletons_.find(scheme);
            if (cached != singletons_.end() && cached->second.GetReference() == fs.GetReference())
                singletons_.erase(cached);
        }
        throw;
    }
    return fs;
}

MReference<IFileSystem> MFileSystemHandler::TakeCached(const MString& scheme, int self) {
    for (int pass = 0;; ++pass) {
        {
            std::lock_guard lock(mutex_);
            const auto cached = singletons_.find(scheme);
            if (cached == singletons_.end()) return {};
            const auto owner = owners_.find(scheme);
            const bool ownedHere = owner != owners_.end() && owner->second == self;
            // Held by the cache alone: nobody else is using it.
            const bool free = MReferenceHandler::GetInstance()->GetRefCount(cached->second.GetReference()) <= 1;
            if (ownedHere || free) {
                owners_[scheme] = self;
                return cached->second;
            }
        }
        if (pass == kSingletonWaitPasses)
            RaiseWithSystemText(kSingletonTimeoutCode, ("Timed out waiting for singleton filesystem: " + scheme).view(), errno);
        Platform::SleepMs(kSingletonWaitStepMs);
    }
}

MReference<IFileSystem> MFileSystemHandler::CreateFileSystem(const MReference<IPlugin>& plugin) {
    return Guarded(kCreateCode, [&] {
        LOG("using plugin: " + plugin->GetName() + "\n");
        void* made = plugin->Create();
        if (made == nullptr) RaiseWithSystemText(kNothingCreatedCode, "Unable to load FileSystem plugin", errno);
        MReference<IFileSystem> fs(static_cast<IFileSystem*>(made));
        LOG("created object: " + MString(fs.GetReference().value) + "\n");
        return fs;
    });
}

}  // namespace Core
