/*
 * Keeps each registry hive as one text file and serves reads and edits of its keys and values.
 * Reads split the key path, load the whole tree through LoadHive and search it; the text is parsed
 * again only when it differs from the cached copy. Edits hand a callback to ModifyHive, which
 * holds the hive's lock file from reading the current tree until the new text is written. Cached
 * trees are const and may be shared between threads, so an edit works on a copy of its own.
 */
#include "Platform/RegistryStore.h"

#include "EnvironmentFolders.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/FileLock.h"
#include "RegistryStoreHive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Core::Platform {

namespace {

// The first eight go to Guarded, for the constructor and the key and value operations; the others
// mark particular failures raised further down.
constexpr int kConstructorCode = 88192627;
constexpr int kKeyExistsCode = 49337491;
constexpr int kReadKeyCode = 16674927;
constexpr int kGetValueCode = 94779552;
constexpr int kCreateKeyCode = 14215008;
constexpr int kSetValueCode = 59904505;
constexpr int kDeleteValueCode = 31036152;
constexpr int kDeleteKeyCode = 81689962;
constexpr int kNoHomeCode = 13562470;
constexpr int kBadPathCode = 31693176;
constexpr int kReadCode = 11434989;
constexpr int kDamagedCode = 17475100;
constexpr int kWriteCode = 65813910;
constexpr int kRootKeyCode = 49949251;

constexpr char kHiveFileName[] = "hive.reg";
// Writers lock this file, not the hive file; readers take no lock.
constexpr char kLockFileName[] = "hive.lock";

// The machine's hive is for every user to read; the user's own is private.
mode_t FolderMode(RegistryHive hive) { return hive == RegistryHive::LocalMachine ? 0755 : 0700; }
mode_t FileMode(RegistryHive hive) { return hive == RegistryHive::LocalMachine ? 0644 : 0600; }

// An override base wins for both hives: /srv/reg gives /srv/reg/machine and /srv/reg/user. Without
// it the user's hive follows XDG_CONFIG_HOME, then .config in the home folder, and raises when
// there is neither.
std::string HiveFolder(RegistryHive hive) {
    const bool machine = hive == RegistryHive::LocalMachine;
    const std::string base = AbsolutePathFromEnvironment("CAIRNSTOW_REGISTRY_DIR");
    if (!base.empty()) return base + (machine ? "/machine" : "/user");
    if (machine) return "/etc/cairnstow/registry";
    std::string config = AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = HomeFolder();
        if (home.empty()) Raise(kNoHomeCode, "No home folder for the user's registry");
        config = home + "/.config";
    }
    return config + "/cairnstow/registry";
}

std::vector<std::string> Levels(std::string_view key) {
    std::optional<std::vector<std::string>> levels = SplitKeyPath(key);
    if (!levels) Raise(kBadPathCode, "Invalid registry key path: " + std::string(key));
    return std::move(*levels);
}

// One hive as read: its tree, or the text of the fault that keeps it from
// being read.
struct LoadedHive {
    // Null when fault is set; LoadHive raises on the fault before anyone can use the root.
    std::shared_ptr<const HiveKey> root;
    std::string fault;
};

// The process-wide copies of the hive files, by path. A copy serves while the
// file holds the same text, so a read costs one read of the file but no
// parsing, and no change, however fast or small, goes unseen. Never
// destroyed, so that a write during the program's exit still finds it.
class HiveCache {
public:
    std::optional<LoadedHive> Find(const std::string& path, const std::string& text) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(path);
        if (it == entries_.end() || it->second.text != text) return std::nullopt;
        // The copy's shared pointer keeps the tree alive after the mutex is released, even if Keep
        // replaces the entry meanwhile.
        return it->second.hive;
    }
    void Keep(const std::string& path, std::string text, LoadedHive hive) {
        std::lock_guard lock(mutex_);
        entries_[path] = Entry{std::move(text), std::move(hive)};
    }

private:
    struct Entry {
        std::string text;
        LoadedHive hive;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

HiveCache& Cache() {
    static auto* cache = new HiveCache;
    return *cache;
}

// errno passes by value before any text is built.
[[noreturn]] void RaiseReadFailure(const std::string& path, int error) {
    RaiseWithSystemText(kReadCode, "Unable to read registry store " + path, error);
}

// The hive in the file at path. A missing file is an empty hive; a damaged
// one raises.
std::shared_ptr<const HiveKey> LoadHive(const std::string& path) {
    std::string text;
    {
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!file.IsOpen()) {
            if (errno == ENOENT) return std::make_shared<const HiveKey>();
            RaiseReadFailure(path, errno);
        }
        if (const int error = ReadAll(file.Get(), text); error != 0) RaiseReadFailure(path, error);
    }
    std::optional<LoadedHive> hive = Cache().Find(path, text);
    if (!hive) {
        LoadedHive loaded;
        auto root = std::make_shared<HiveKey>();
        if (const std::optional<HiveTextFault> fault = HiveFromText(text, *root))
            loaded.fault = "Registry store is damaged and is left as it is until repaired: " + path + ", line " +
                           std::to_string(fault->line) + ": " + fault->reason;
        else
            loaded.root = std::move(root);
        // A damaged text is cached as well, so later reads of the same text raise the same fault
        // without parsing it again.
        Cache().Keep(path, std::move(text), loaded);
        hive = std::move(loaded);
    }
    if (!hive->fault.empty()) Raise(kDamagedCode, hive->fault);
    return hive->root;
}

[[noreturn]] void RaiseWriteFailure(const std::string& path, int error) {
    RaiseWithSystemText(kWriteCode, "Unable to write registry store " + path, error);
}

// One write of a hive: under the hive's lock, reads the current hive, lets
// change alter a copy (it answers whether it changed anything) and writes the
// copy back. A hive that cannot be read is never written.
void ModifyHive(RegistryHive hive, const std::string& folder, const std::function<bool(HiveKey&)>& change) {
    const std::string path = folder + "/" + kHiveFileName;
    if (const int error = MakeFolders(folder, FolderMode(hive)); error != 0) RaiseWriteFailure(path, error);
    const std::string lockPath = folder + "/" + kLockFileName;
    FileDescriptor lock;
    // The lock comes before the read: otherwise two writers could start from the same tree, and
    // the later one would undo the other's change.
    if (const int error = LockFileBeside(lockPath, FileMode(hive), lock); error != 0) RaiseWriteFailure(path, error);

    // Copies the whole tree, because readers may be using the cached one. A damaged file raises
    // here, before anything is written.
    HiveKey next = *LoadHive(path);
    // Without a change the file is not rewritten, and the lock goes with its descriptor on return.
    if (!change(next)) return;
    std::string text = HiveToText(next);
    // A new hive gets its hive's mode; a rewrite keeps what the owner chose.
    if (const int error = ReplaceFile(path, text, FileMode(hive)); error != 0) RaiseWriteFailure(path, error);
    // Kept together with the text just written, so the next read finds it by comparison and need
    // not parse. The text is moved away here, so ReplaceFile has to come first.
    Cache().Keep(path, std::move(text), LoadedHive{std::make_shared<const HiveKey>(std::move(next)), {}});
    // Closing the lock file lets the next writer in.
}

}  // namespace

// The folder is settled once, here; later changes of the environment do not move an existing
// store.
RegistryStore::RegistryStore(RegistryHive hive) : hive_(hive) {
    Guarded(kConstructorCode, [&] { folder_ = HiveFolder(hive); });
}

std::string RegistryStore::FilePath() const { return folder_ + "/" + kHiveFileName; }

bool RegistryStore::KeyExists(std::string_view key) const {
    // The temporary pointer to the root lives until the whole comparison is done, so what FindKey
    // points at still exists when it is tested.
    return Guarded(kKeyExistsCode, [&] { return FindKey(*LoadHive(FilePath()), Levels(key)) != nullptr; });
}

std::optional<RegistryKeyContent> RegistryStore::ReadKey(std::string_view key) const {
    return Guarded(kReadKeyCode, [&]() -> std::optional<RegistryKeyContent> {
        const std::vector<std::string> levels = Levels(key);
        // Holds the tree while found points into it, since another thread may replace the cached
        // copy at the same time.
        const std::shared_ptr<const HiveKey> root = LoadHive(FilePath());
        const HiveKey* found = FindKey(*root, levels);
        if (found == nullptr) return std::nullopt;
        RegistryKeyContent content;
        for (const HiveKey& sub : found->subKeys) content.subKeys.push_back(sub.name);
        content.values = found->values;
        return content;
    });
}

std::optional<RegistryValue> RegistryStore::GetValue(std::string_view key, std::string_view name) const {
    return Guarded(kGetValueCode, [&]() -> std::optional<RegistryValue> {
        const std::vector<std::string> levels = Levels(key);
        const std::shared_ptr<const HiveKey> root = LoadHive(FilePath());
        const HiveKey* found = FindKey(*root, levels);
        if (found == nullptr) return std::nullopt;
        const RegistryValue* value = FindValue(*found, name);
        if (value == nullptr) return std::nullopt;
        // Copied out, since value points into a tree that root may be the last to hold.
        return *value;
    });
}

void RegistryStore::CreateKey(std::string_view key) {
    Guarded(kCreateKeyCode, [&] {
        const std::vector<std::string> levels = Levels(key);
        ModifyHive(hive_, folder_, [&](HiveKey& root) {
            // Looked up first, so that creating an existing key leaves the file untouched.
            if (FindKey(root, levels) != nullptr) return false;
            MakeKey(root, levels);
            return true;
        });
    });
}

void RegistryStore::SetValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    Guarded(kSetValueCode, [&] {
        const std::vector<std::string> levels = Levels(key);
        ModifyHive(hive_, folder_, [&](HiveKey& root) {
            // Makes the key when it is missing. The false returned below cannot lose a new key,
            // because an equal value is only found in a key that existed already.
            HiveKey& target = MakeKey(root, levels);
            for (auto& [valueName, old] : target.values) {
                if (!SameName(valueName, name)) continue;
                if (old == value) return false;
                // Only the value is replaced; the name keeps the spelling it was stored with.
                old = value;
                return true;
            }
            target.values.emplace_back(std::string(name), value);
            return true;
        });
    });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    return Guarded(kDeleteValueCode, [&] {
        const std::vector<std::string> levels = Levels(key);
        // Carries the answer out of the callback, as ModifyHive returns nothing; it stays false
        // when the key is missing.
        bool removed = false;
        ModifyHive(hive_, folder_, [&](HiveKey& root) {
            HiveKey* target = FindKey(root, levels);
            if (target == nullptr) return false;
            removed = std::erase_if(target->values, [&](const auto& entry) { return SameName(entry.first, name); }) > 0;
            return removed;
        });
        return removed;
    });
}

bool RegistryStore::DeleteKey(std::string_view key) {
    return Guarded(kDeleteKeyCode, [&] {
        std::vector<std::string> levels = Levels(key);
        if (levels.empty()) Raise(kRootKeyCode, "The root key of a hive cannot be removed");
        // The entry to erase sits in its parent's list, so "A\B\C" is split into the parent levels
        // A and B and the last name C.
        const std::string last = levels.back();
        levels.pop_back();
        bool removed = false;
        ModifyHive(hive_, folder_, [&](HiveKey& root) {
            HiveKey* parent = FindKey(root, levels);
            if (parent == nullptr) return false;
            // Sub keys are held inside their parent key, so erasing this entry removes everything
            // below it too.
            removed = std::erase_if(parent->subKeys, [&](const HiveKey& sub) { return SameName(sub.name, last); }) > 0;
            return removed;
        });
        return removed;
    });
}

}  // namespace Core::Platform
