// The registry's tables, its observers and the delivery of announced names.
#include "ObjectRegistry/MObjectRegistry.h"

#include "Container/MListImplVector.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/RegistryNames.h"
#include "ObjectRegistry/StringObject.h"
#include "Platform/System.h"

#include <cerrno>
#include <string>
#include <utility>

namespace Core {

namespace {

constexpr int kConstructorCode = 57255581;
constexpr int kDestructorCode = 70343620;
constexpr int kSetCode = 22285537;
constexpr int kGetCode = 47047507;
constexpr int kExistsCode = 74373006;
constexpr int kSetStringCode = 44483044;
constexpr int kGetStringCode = 54409465;
constexpr int kAddObserverCode = 41760752;
constexpr int kRemoveObserverCode = 45325364;
constexpr int kClearObserversCode = 24099926;
constexpr int kCloseCode = 61905587;
constexpr int kClosedCode = 58600568;
constexpr int kNotFoundCode = 74065874;
constexpr int kNullObserverAddCode = 51760677;
constexpr int kNullObserverRemoveCode = 24998408;
constexpr int kDroppedPendingCode = 72555181;
constexpr int kNotifyCode = 62181778;

// Every Set delivers at once for this long after baselib was loaded.
constexpr uint32_t kImmediateDeliveryMs = 5000;

thread_local MObjectRegistry* underConstruction = nullptr;

// Publishes the registry under construction on this thread for its constructor's run.
class ConstructionScope {
public:
    explicit ConstructionScope(MObjectRegistry* registry) : previous_(underConstruction) {
        underConstruction = registry;
    }
    ~ConstructionScope() { underConstruction = previous_; }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    MObjectRegistry* previous_;
};

}  // namespace

MObjectRegistry::MObjectRegistry(const RegistrySetup& setup)
    : settings_(setup.settingsFile, setup.defaultSettingsFile), loadTick_(setup.loadTick), maxPendingNames_(setup.maxPendingNames) {
    Guarded(kConstructorCode, [&] {
        observers_ = MReference<IList<MReference<IRegistryObserver>>>(new MListImplVector<MReference<IRegistryObserver>>);
        ConstructionScope scope(this);
        LoadSettings();
    });
}

MObjectRegistry::~MObjectRegistry() {
    GuardedNoThrow(kDestructorCode, [&] {
        if (!closed_) Close();
    });
}

MObjectRegistry* MObjectRegistry::UnderConstructionOnThisThread() { return underConstruction; }

void MObjectRegistry::CheckOpen() const {
    if (closed_) Raise(kClosedCode, "object registry closed");
}

void MObjectRegistry::PushPending(const MString& name) {
    pending_.push_back(name);
    if (pending_.size() <= maxPendingNames_) return;
    pending_.pop_front();
    if (droppedPendingReported_) return;
    droppedPendingReported_ = true;
    LogError(kDroppedPendingCode,
             "more than " + std::to_string(maxPendingNames_) + " names wait for flush_updates, the oldest are dropped");
}

void MObjectRegistry::Set(MString name, MReference<IObject> object) {
    Guarded(kSetCode, [&] {
        Platform::SleepMs(0);
        MReference<IObject> replaced;  // released once the tables are consistent again
        bool deliver = false;
        {
            ObjScopeLock lock(GetId32(), kSetCode);
            CheckOpen();
            MReference<IObject>& slot = objects_[name];
            replaced = std::move(slot);
            slot = object;
            names_[name] = 1;
            if (!loading_ && name.Pos(MString(ConfigKeys::kConfigPrefix)) == 1) changed_.insert(name);
            PushPending(name);
            deliver = name == MString(RegistryNames::kFlushUpdates) ||
                      Platform::TickCount() - loadTick_ < kImmediateDeliveryMs;
        }
        replaced = MReference<IObject>();
        if (deliver) DeliverPending();
    });
}

void MObjectRegistry::DeliverPending() {
    for (;;) {
        MString name;
        {
            ObjScopeLock lock(GetId32(), kSetCode);
            if (pending_.empty()) return;
            name = pending_.back();
            pending_.pop_back();
        }
        NotifyObservers(name);
    }
}

void MObjectRegistry::NotifyObservers(const MString& name) {
    const MReference<IList<MReference<IRegistryObserver>>> handle = observers_;
    if (!handle.IsValid()) return;
    // Looked up once: the handle keeps the list alive, and every name is
    // told to every observer, so this loop runs often.
    IList<MReference<IRegistryObserver>>* const list = handle.operator->();
    const int listId = list->GetId32();
    int known = list->Count();
    for (int position = 0, first = 1;; ++position, first = 0) {
        MReference<IRegistryObserver> observer;
        {
            // Count and Get as one step: another thread may change the list
            // between observers, but not between these two.
            ObjScopeLock listLock(listId, kNotifyCode);
            // An observer that left the list during its Notify moved the
            // ones behind it forward by one.
            if (!first && list->Count() < known && position > 0) {
                --position;
                --known;
            }
            if (position >= list->Count()) return;
            observer = list->Get(position);
        }
        if (observer.IsValid()) observer->Notify(name);
    }
}

MReference<IObject> MObjectRegistry::Get(MString name) {
    return Guarded(kGetCode, [&] {
        Platform::SleepMs(0);
        ObjScopeLock lock(GetId32(), kGetCode);
        CheckOpen();
        const auto [entry, added] = names_.try_emplace(name, 0);
        if (entry->second == 0)
            Raise(kNotFoundCode, std::string("Unable to find object: ") + std::string(name.view()));
        return objects_[name];
    });
}

bool MObjectRegistry::Exists(MString name) {
    return Guarded(kExistsCode, [&] {
        Platform::SleepMs(0);
        ObjScopeLock lock(GetId32(), kExistsCode);
        CheckOpen();
        return names_.try_emplace(name, 0).first->second != 0;
    });
}

void MObjectRegistry::SetString(MString name, MString value) {
    Guarded(kSetStringCode, [&] {
        Platform::SleepMs(0);
        ObjScopeLock lock(GetId32(), kSetStringCode);
        CheckOpen();
        Set(name, MReference<IObject>(new StringObject(value)));
        if (name.Pos(MString(ConfigKeys::kConfigPrefix)) == 1 && !loading_) SaveSettings();
    });
}

MString MObjectRegistry::GetString(MString name) {
    return Guarded(kGetStringCode, [&] {
        Platform::SleepMs(0);
        ObjScopeLock lock(GetId32(), kGetStringCode);
        CheckOpen();
        if (!Exists(name)) return MString("");
        const MReference<StringObject> value = Get(name);
        return value->GetName();
    });
}

void MObjectRegistry::AddObserver(MReference<IRegistryObserver> observer) {
    Guarded(kAddObserverCode, [&] {
        ObjScopeLock lock(GetId32(), kAddObserverCode);
        CheckOpen();
        if (!observer.IsValid()) Raise(kNullObserverAddCode, "Null observer");
        observers_->Add(observer);
        // The names as they are now: a Notify that sets or closes must not
        // change the table under the walk.
        std::vector<MString> names;
        names.reserve(objects_.size());
        for (const auto& entry : objects_) names.push_back(entry.first);
        for (const MString& name : names) observer->Notify(name);
    });
}

void MObjectRegistry::RemoveObserver(MReference<IRegistryObserver> observer) {
    Guarded(kRemoveObserverCode, [&] {
        ObjScopeLock lock(GetId32(), kRemoveObserverCode);
        CheckOpen();
        if (!observer.IsValid()) Raise(kNullObserverRemoveCode, "Null observer");
        observers_->Remove(observer);
    });
}

void MObjectRegistry::ClearObservers() {
    Guarded(kClearObserversCode, [&] {
        ObjScopeLock lock(GetId32(), kClearObserversCode);
        CheckOpen();
        observers_->Clear();
    });
}

void MObjectRegistry::Close() {
    Guarded(kCloseCode, [&] {
        // Released after the registry is marked closed and unlocked, so that
        // their destructors find a consistent (closed) registry.
        std::map<MString, MReference<IObject>> objects;
        {
            ObjScopeLock lock(GetId32(), kCloseCode);
            if (closed_) return;  // the tables are empty now: saving them would empty the file
            observers_->Clear();
            SaveSettings();
            objects.swap(objects_);
            names_.clear();
            closed_ = true;
        }
    });
}

}  // namespace Core
