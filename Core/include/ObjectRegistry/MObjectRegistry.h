// The object registry's one implementation (the interface is IObjectRegistry.h).
#pragma once

#include "Container/IList.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "ObjectRegistry/SettingsFile.h"
#include "String/MString.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Core {

// Where a registry keeps its settings and when its delivery window started.
struct RegistrySetup {
    MPathString settingsFile{""};         // empty: the data folder is unknown
    MPathString defaultSettingsFile{""};  // copied in when the settings file is missing
    uint32_t loadTick = 0;            // start of the 5000 ms immediate-delivery window
    // More pending names than this drop the oldest one (logged once), so a
    // process that never sets "flush_updates" does not grow without bound.
    size_t maxPendingNames = 100000;
};

// GetObjectRegistry makes the process's one instance; a program makes no other.
//
// Construction loads the settings: the default file is copied in when the
// settings file is missing (never over an existing one); each line is stored
// with SetString under "config/" + its key (case kept), with the value of the
// first line whose key equals it ignoring case; the error log is pointed at
// "config/log_dir" with its path variables expanded; and "config/appdata" is
// set to the settings file's folder, which saves the file in its saved form.
// Construction fails, leaving every file as it was, when there is no data
// folder, when neither file exists ("Unabled to find <path>") or when the
// settings file is damaged (SettingsFile::Read).
//
// Saved form: one line "key=value" for each "config/" name with a value that
// is not empty, in ascending byte order of the names, and an empty line
// wherever the key's first level (the text before its first "/") differs from
// that of the name visited before (also names only asked for). Keys that
// differ only in case share one line, spelt as the name that sorts last.
//
// A save writes this process's own changes into the file as it now stands:
// under the settings file's lock (SettingsFile::Lock) it reads the file
// again, and every key that this process has not set since it loaded (or
// last saved) keeps the file's line, also one edited by hand or by another
// program meanwhile, one added there (a key this process never loaded) and
// one removed there. Only a file that is missing or cannot be read is
// written from this process's values alone.
// A failed save is tried again once after 1000 ms; a second failure is logged
// ("unable to save configuration to <path>") and swallowed, and the old file
// stays as it was; the changes are then written by the next save.
class MObjectRegistry : public IObjectRegistry {
public:
    explicit MObjectRegistry(const RegistrySetup& setup);
    // Closes the registry when it is still open.
    ~MObjectRegistry() override;

    void Set(MString name, MReference<IObject> object) override;
    MReference<IObject> Get(MString name) override;
    bool Exists(MString name) override;
    void SetString(MString name, MString value) override;
    MString GetString(MString name) override;
    void AddObserver(MReference<IRegistryObserver> observer) override;
    void RemoveObserver(MReference<IRegistryObserver> observer) override;
    void ClearObservers() override;
    void Close() override;

    // The registry whose constructor runs on the calling thread, null when
    // none does: while the settings are loaded, GetObjectRegistry answers it
    // there, so a setting that refers to other settings is expanded against
    // the registry that holds them.
    static MObjectRegistry* UnderConstructionOnThisThread();

private:
    // Raises "object registry closed" once closed. Called with the lock held.
    void CheckOpen() const;
    // Pushes name on the pending stack. Called with the lock held.
    void PushPending(const MString& name);
    // Takes names off the stack, most recent first, and tells every observer,
    // until the stack is empty. Takes the lock only to take a name.
    void DeliverPending();
    // Tells every observer name, walking the list so that an observer that
    // removes itself (or another) during its Notify makes no other one miss it.
    void NotifyObservers(const MString& name);

    // The loading and saving of the settings file (RegistrySettings.cpp).
    void LoadSettings();
    void SaveSettings();
    // The saved form of this process's own changes over the file's lines as
    // they now stand (nothing: from this process's values alone).
    std::vector<SettingsLine> SavedForm(const std::optional<std::vector<SettingsLine>>& now);

    MReference<IList<MReference<IRegistryObserver>>> observers_;
    std::map<MString, MReference<IObject>> objects_;
    // Every name ever set (1) or only asked for (0).
    std::map<MString, int> names_;
    // The "config/" names set since the settings were loaded or last saved:
    // the changes that a save writes over the file as it stands.
    std::set<MString> changed_;
    // The pending names; the back is the top of the stack.
    std::deque<MString> pending_;
    SettingsFile settings_;
    uint32_t loadTick_;
    size_t maxPendingNames_;
    bool closed_ = false;
    // While the file is loaded its lines are not saved one by one: the file
    // is saved once, complete, at the end.
    bool loading_ = false;
    bool droppedPendingReported_ = false;
};

}  // namespace Core
