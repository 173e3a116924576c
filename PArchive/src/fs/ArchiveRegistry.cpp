#include "fs/ArchiveRegistry.h"

#include <map>
#include <mutex>

namespace {

struct Table {
    std::recursive_mutex lock;
    std::map<Core::MString, Core::MString> strings;
    std::map<Core::MString, Core::MReference<Core::IObject>> objects;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: objects may outlive static destruction
    return *table;
}

}  // namespace

namespace ArchiveRegistry {

Core::MString GetString(const Core::MString& name) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    const auto found = table.strings.find(name);
    return found == table.strings.end() ? Core::MString("") : found->second;
}

void SetString(const Core::MString& name, const Core::MString& value) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    table.strings[name] = value;
}

Core::MReference<Core::IObject> Get(const Core::MString& name) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    const auto found = table.objects.find(name);
    return found == table.objects.end() ? Core::MReference<Core::IObject>() : found->second;
}

void Set(const Core::MString& name, Core::MReference<Core::IObject> object) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    table.objects[name] = std::move(object);
}

Core::MReference<Core::IObject> GetOrSet(const Core::MString& name,
                                         const std::function<Core::MReference<Core::IObject>()>& make) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    Core::MReference<Core::IObject>& slot = table.objects[name];
    if (!slot.IsValid()) slot = make();
    return slot;
}

void Clear() {
    Table& table = TheTable();
    std::map<Core::MString, Core::MReference<Core::IObject>> released;
    {
        std::lock_guard guard(table.lock);
        table.strings.clear();
        released.swap(table.objects);
    }
}

}  // namespace ArchiveRegistry
