// The process-wide table behind SharedRegistry.
#include "SharedRegistry.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace UiCommon {
namespace {

// One mutex guards both maps. Objects and texts have separate names, so the same name may stand in
// each.
struct Table {
    std::mutex guard;
    std::map<std::string, Core::MReference<Core::IObject>> objects;
    std::map<std::string, Core::MString> texts;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: handles may go after exit
    return *table;
}

std::string Key(const Core::MString& name) { return std::string(name.view()); }

}  // namespace

void SharedRegistry::Set(const Core::MString& name, Core::MReference<Core::IObject> object) {
    // Declared ahead of the lock and so destroyed after it: the last release may run a destructor
    // that calls the registry, which would deadlock on this non-recursive mutex.
    Core::MReference<Core::IObject> replaced;  // released after the guard
    Table& table = TheTable();
    std::lock_guard lock(table.guard);
    auto found = table.objects.find(Key(name));
    if (found != table.objects.end()) {
        replaced = std::move(found->second);
        table.objects.erase(found);
    }
    // An empty reference only removes the entry, so the map never holds one and Exists can rely on
    // Get.
    if (object.IsValid()) table.objects.emplace(Key(name), std::move(object));
}

Core::MReference<Core::IObject> SharedRegistry::Get(const Core::MString& name) {
    Table& table = TheTable();
    std::lock_guard lock(table.guard);
    auto found = table.objects.find(Key(name));
    // The reference is copied under the lock, so the object stays alive for the caller even if Set
    // replaces it.
    return found == table.objects.end() ? Core::MReference<Core::IObject>() : found->second;
}

bool SharedRegistry::Exists(const Core::MString& name) { return Get(name).IsValid(); }

Core::MString SharedRegistry::GetString(const Core::MString& name) {
    Table& table = TheTable();
    std::lock_guard lock(table.guard);
    auto found = table.texts.find(Key(name));
    return found == table.texts.end() ? Core::MString("") : found->second;
}

void SharedRegistry::SetString(const Core::MString& name, const Core::MString& text) {
    Table& table = TheTable();
    std::lock_guard lock(table.guard);
    // Empty text is not stored, as GetString returns "" for a missing name anyway.
    if (text.Length() == 0)
        table.texts.erase(Key(name));
    else
        table.texts[Key(name)] = text;
}

}  // namespace UiCommon
