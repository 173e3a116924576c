/*
 * Does an installer's small chores: clears leftover temporary files, records one uninstall choice
 * in the registry store and answers a fixed exit code. The three exported calls keep no state
 * between them, so they may come in any order.
 */
#include "SetupAid.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"

#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kLeftoverPattern[] = "GLC*.tmp";
constexpr int kNoMatch = -1;
constexpr int kUserExit = 1602;

// The temporary folder ending in one "/".
std::string TemporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() below from being called on an empty
    // string.
    std::string folder = variable != nullptr && variable[0] != '\0' ? variable : P_tmpdir;
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

int RemoveTempMsiFile() {
    DIR* listing = ::opendir(TemporaryFolder().c_str());
    if (listing == nullptr) return 0;
    bool matched = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (::fnmatch(kLeftoverPattern, entry->d_name, 0) != 0) continue;
        // Set on the match, not on the deletion: a lone folder "GLCfolder.tmp" stays, yet the
        // answer is 1 and not -1.
        matched = true;
        ::unlinkat(::dirfd(listing), entry->d_name, 0);  // a folder of that name stays
    }
    if (!matched) {
        ::closedir(listing);
        return kNoMatch;
    }
    return ::closedir(listing) == 0 ? 1 : 0;
}

int SetUninstallPreference(int handle) {
    try {
        Core::Platform::RegistryStore machine(Core::Platform::RegistryHive::LocalMachine);
        if (machine.KeyExists(Core::kDataFolderKey))
            machine.SetValue(Core::kDataFolderKey, "DeleteUserDataOnUninstall",
                             Core::Platform::RegistryValue::FromDword(handle == 0 ? 1 : 0));
    } catch (...) {
        // Nothing to report to: the installer goes on either way.
    }
    return 0;
}

int ReturnUserExit() { return kUserExit; }
