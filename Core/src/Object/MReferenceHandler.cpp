#include "Object/MReferenceHandler.h"

#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Object/ReferenceTable.h"
#include "Object/ScopeLock.h"
#include "String/IntStack.h"
#include "Thread/MCriticalSection.h"

#include <cerrno>
#include <cxxabi.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Core {

namespace {

constexpr int kGetInstanceCode = 27429344;
constexpr int kConstructorCode = 32998509;
constexpr int kGetIdCode = 26708773;
constexpr int kIndexCode = 45610298;  // GetId/GetObject by index, GetRefCount, ObjectCount
constexpr int kGetObjectCode = 27804428;
constexpr int kLocateCode = 40366377;
constexpr int kIncRefCode = 32852623;  // also SetType
constexpr int kDecRefCode = 41008887;
constexpr int kReleaseCode = 32044841;
constexpr int kGetTypeCode = 79085248;
constexpr int kUnregisterCode = 64370815;

constexpr int kConstructorCaller = 19351184;
constexpr int kGetIdCaller = 82730623;
constexpr int kSetTypeCaller = 89793339;
constexpr int kGetTypeCaller = 73308052;
constexpr int kGetRefCountCaller = 89310005;
constexpr int kReleaseCaller = 17593257;

constexpr int kAlreadyExistsCode = 56599043;
constexpr int kOutOfRangeCode = 73150209;
constexpr int kCannotLocateCode = 55684370;
constexpr int kGetObjectNullCode = 33423761;
constexpr int kBadRefCountCode = 37089005;
constexpr int kIncRefNullCode = 28028147;
constexpr int kNegativeCountCode = 40738150;
constexpr int kReleaseNullCode = 25655140;

// Freed rows are handed out again only once the table holds this many.
constexpr int kReuseFromRows = 65535;

const char* const kUnknownType = "unknown";

// One row. Every field is atomic because counting, locating and reading run
// without the table lock beside registrations and releases. A row fills a
// cache line, so that threads counting different objects do not slow each
// other down.
struct alignas(64) Row {
    std::atomic<IObject*> object{nullptr};
    std::atomic<int32_t> refCount{0};
    std::atomic<int32_t> id{0};
    std::atomic<const char*> typeName{kUnknownType};
    std::atomic<bool> releaseQueued{false};
};

// Rows in segments that never move: segment k holds kFirstSegment << k rows,
// so 22 segments cover every int index.
constexpr int kFirstSegment = 1024;
constexpr int kSegments = 22;

// Looks up a type's mangled name without copying it.
struct MangledNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct Table {
    std::atomic<Row*> segments[kSegments] = {};
    std::atomic<int32_t> rowCount{0};   // rows in use or free; published after the row is ready
    std::atomic<int32_t> freeCount{0};  // entries on freeSlots
    IntStack freeSlots;                 // under lock
    MCriticalSection lock;

    // Rows whose count reached zero, waiting to be released; under its own
    // mutex so that queueing takes no table lock and no index is taken twice.
    std::mutex releaseMutex;
    IntStack releaseStack;
    std::atomic<int32_t> releasePending{0};

    std::unordered_set<std::string> typeNames;  // interned names, under typeNameMutex
    // The interned name of each type met by its mangled name, under
    // typeNameMutex: objects are made by the thousand, and demangling a
    // name costs more than the rest. Keyed by text, not by the type's
    // description, which goes with a library unloaded.
    std::unordered_map<std::string, const char*, MangledNameHash, std::equal_to<>> typeNameOf;
    std::mutex typeNameMutex;
};

Table& TheTable() {
    static auto* table = new Table;  // never destroyed: handles may drop during exit
    return *table;
}

Row& RowAt(Table& table, int index) {
    const unsigned block = static_cast<unsigned>(index) / kFirstSegment + 1;
    const int segment = std::bit_width(block) - 1;
    const int offset = index - kFirstSegment * ((1 << segment) - 1);
    return table.segments[segment].load(std::memory_order_acquire)[offset];
}

// Appends a row (table lock held) and returns its index; the row is visible
// to lock-free readers once it is ready.
int AppendRow(Table& table) {
    const int index = table.rowCount.load(std::memory_order_relaxed);
    const unsigned block = static_cast<unsigned>(index) / kFirstSegment + 1;
    const int segment = std::bit_width(block) - 1;
    if (table.segments[segment].load(std::memory_order_relaxed) == nullptr)
        table.segments[segment].store(new Row[static_cast<size_t>(kFirstSegment) << segment],
                                      std::memory_order_release);
    return index;
}

// The row index of id without raising: -1 when no row holds it.
int FindRow(Table& table, int id) {
    if (id < 1 || id > table.rowCount.load(std::memory_order_acquire)) return -1;
    return RowAt(table, id - 1).id.load(std::memory_order_acquire) == id ? id - 1 : -1;
}

// Takes the top of the release stack; -1 when it is empty.
int TakeQueuedRow(Table& table) {
    std::lock_guard hold(table.releaseMutex);
    if (table.releaseStack.IsEmpty()) return -1;
    const int index = table.releaseStack.Top();
    table.releaseStack.Pop();
    table.releasePending.fetch_sub(1, std::memory_order_release);
    return index;
}

// Takes one queued row and releases it within one hold of the table lock, so
// that whoever holds the lock next finds every row taken before it released.
// Returns false when the stack was empty.
bool ReleaseOneQueuedRow(MReferenceHandler& handler, Table& table) {
    const int index = TakeQueuedRow(table);
    if (index < 0) return false;
    struct Dequeue {
        Row& row;
        ~Dequeue() { row.releaseQueued.store(false, std::memory_order_release); }
    } dequeue{RowAt(table, index)};
    handler.Release(index);
    return true;
}

// Releases every row queued so far, each under the table lock. A call whose
// own row reached zero waits for the lock even when another thread has taken
// that row already: it returns only once the row's object is destroyed.
// Other calls help only when the lock is free, since the thread that queued
// a row drains it itself; so a DecRef that leaves a count above zero never
// waits for another object's destructor.
void DrainReleases(MReferenceHandler& handler, Table& table, bool ownRowReleased) {
    if (ownRowReleased) {
        for (;;) {
            ScopeLock lock(table.lock, kReleaseCaller);
            if (!ReleaseOneQueuedRow(handler, table)) return;
        }
    }
    while (table.releasePending.load(std::memory_order_acquire) > 0) {
        if (!table.lock.TryEnter(kReleaseCaller)) return;
        struct Leave {
            MCriticalSection& section;
            ~Leave() { GuardedNoThrow(kReleaseCaller, [&] { section.Leave(); }); }
        } leave{table.lock};
        if (!ReleaseOneQueuedRow(handler, table)) return;
    }
}

}  // namespace

const char* DemangledTypeName(const std::type_info& type) {
    Table& table = TheTable();
    std::lock_guard hold(table.typeNameMutex);
    const std::string_view mangled = type.name();
    if (const auto known = table.typeNameOf.find(mangled); known != table.typeNameOf.end()) return known->second;
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const char* interned = table.typeNames.insert(std::move(name)).first->c_str();
    table.typeNameOf.emplace(mangled, interned);
    return interned;
}

std::string RecordedTypeName(int id) noexcept {
    try {
        Table& table = TheTable();
        const int index = FindRow(table, id);
        return index < 0 ? kUnknownType : RowAt(table, index).typeName.load(std::memory_order_acquire);
    } catch (...) {
        return kUnknownType;
    }
}

MReferenceHandler* MReferenceHandler::GetInstance() {
    return Guarded(kGetInstanceCode, [] {
        static MReferenceHandler* const handler = new MReferenceHandler;  // never destroyed
        return handler;
    });
}

MReferenceHandler::MReferenceHandler() {
    Guarded(kConstructorCode, [] {
        ScopeLock lock(TheTable().lock, kConstructorCaller);
        LOG("Loading reference handler");
    });
}

MReferenceHandler::~MReferenceHandler() { GuardedNoThrow(kConstructorCode, [&] { Close(); }); }

void MReferenceHandler::Close() {
    LOG("Closing reference handler");
    Table& table = TheTable();
    ScopeLock lock(table.lock, kConstructorCaller);
    const int rows = table.rowCount.load(std::memory_order_acquire);
    table.rowCount.store(0, std::memory_order_release);
    for (int i = 0; i < rows; ++i) {
        Row& row = RowAt(table, i);
        row.id.store(0, std::memory_order_release);
        row.object.store(nullptr, std::memory_order_release);
        row.refCount.store(0, std::memory_order_relaxed);
        row.typeName.store(kUnknownType, std::memory_order_relaxed);
    }
    while (!table.freeSlots.IsEmpty()) table.freeSlots.Pop();
    table.freeCount.store(0, std::memory_order_release);
}

OID MReferenceHandler::GetId(IObject* object) {
    return Guarded(kGetIdCode, [&] {
        if (object == nullptr) return OID();
        if (object->id.IsValid()) RaiseWithSystemText(kAlreadyExistsCode, "Object already exists", errno);
        Table& table = TheTable();
        ScopeLock lock(table.lock, kGetIdCaller);
        const int rows = table.rowCount.load(std::memory_order_relaxed);
        const bool reuse = !table.freeSlots.IsEmpty() && rows >= kReuseFromRows;
        const int index = reuse ? table.freeSlots.Top() : AppendRow(table);
        Row& row = RowAt(table, index);
        row.object.store(object, std::memory_order_relaxed);
        row.refCount.store(0, std::memory_order_relaxed);
        row.typeName.store(kUnknownType, std::memory_order_relaxed);
        row.releaseQueued.store(false, std::memory_order_relaxed);
        row.id.store(index + 1, std::memory_order_release);
        if (reuse) {
            table.freeSlots.Pop();
            table.freeCount.fetch_sub(1, std::memory_order_release);
        } else {
            table.rowCount.store(rows + 1, std::memory_order_release);
        }
        object->id = OID(index + 1);
        return OID(index + 1);
    });
}

OID MReferenceHandler::GetId(int index) {
    return Guarded(kIndexCode, [&] {
        Table& table = TheTable();
        if (index < 0 || index >= table.rowCount.load(std::memory_order_acquire)) return OID();
        return OID(RowAt(table, index).id.load(std::memory_order_acquire));
    });
}

IObject* MReferenceHandler::GetObject(OID id) {
    return Guarded(kGetObjectCode, [&]() -> IObject* {
        if (!id.IsValid()) return nullptr;
        IObject* object = RowAt(TheTable(), Locate(id)).object.load(std::memory_order_acquire);
        if (object == nullptr) RaiseWithSystemText(kGetObjectNullCode, "Null object", errno);
        return object;
    });
}

IObject* MReferenceHandler::GetObject(int index) {
    return Guarded(kIndexCode, [&]() -> IObject* {
        Table& table = TheTable();
        if (index < 0 || index >= table.rowCount.load(std::memory_order_acquire)) return nullptr;
        return RowAt(table, index).object.load(std::memory_order_acquire);
    });
}

int MReferenceHandler::Locate(OID id) {
    return Guarded(kLocateCode, [&] {
        Table& table = TheTable();
        if (id.value < 1 || id.value > table.rowCount.load(std::memory_order_acquire))
            RaiseWithSystemText(kOutOfRangeCode, "OID out of range: " + std::to_string(id.value - 1), errno);
        // Row i only ever holds id i + 1 or the null id, so when the row of the
        // id does not hold it no other row does: the object has been released.
        const int index = FindRow(table, id.value);
        if (index < 0) RaiseWithSystemText(kCannotLocateCode, "Can't locate OID: " + std::to_string(id.value), errno);
        return index;
    });
}

void MReferenceHandler::IncRef(OID& id) {
    Guarded(kIncRefCode, [&] {
        if (!id.IsValid()) return;
        Row& row = RowAt(TheTable(), Locate(id));
        if (row.refCount.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
            RaiseWithSystemText(kBadRefCountCode, "bar ref count", errno);
        if (row.object.load(std::memory_order_acquire) == nullptr)
            RaiseWithSystemText(kIncRefNullCode, "Null object", errno);
    });
}

void MReferenceHandler::DecRef(OID id) {
    Guarded(kDecRefCode, [&] {
        if (!id.IsValid()) return;
        Table& table = TheTable();
        const int index = Locate(id);
        Row& row = RowAt(table, index);
        const int count = row.refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count < 0) RaiseWithSystemText(kNegativeCountCode, "ref_count < 0", errno);
        bool unqueued = false;
        if (count == 0 && row.releaseQueued.compare_exchange_strong(unqueued, true, std::memory_order_acq_rel)) {
            std::lock_guard hold(table.releaseMutex);
            table.releaseStack.Push(index);
            table.releasePending.fetch_add(1, std::memory_order_release);
        }
        DrainReleases(*this, table, count == 0);
    });
}

void MReferenceHandler::Release(int index) {
    Guarded(kReleaseCode, [&] {
        Table& table = TheTable();
        // An index outside the table names a row without object as well.
        if (index < 0 || index >= table.rowCount.load(std::memory_order_acquire))
            RaiseWithSystemText(kReleaseNullCode, "Null pointer", errno);
        Row& row = RowAt(table, index);
        IObject* object = row.object.load(std::memory_order_acquire);
        if (object == nullptr) RaiseWithSystemText(kReleaseNullCode, "Null pointer", errno);
        // Marks the row as Release's own, so that the IObject destructor
        // leaves it alone.
        row.releaseQueued.store(true, std::memory_order_release);
        delete object;  // object destructors never raise: IObject's is noexcept
        row.object.store(nullptr, std::memory_order_release);
        row.id.store(0, std::memory_order_release);
        table.freeSlots.Push(index);
        table.freeCount.fetch_add(1, std::memory_order_release);
    });
}

void MReferenceHandler::SetType(OID& id, const std::type_info& type) {
    Guarded(kIncRefCode, [&] {
        if (!id.IsValid()) return;
        Table& table = TheTable();
        const char* name = DemangledTypeName(type);
        ScopeLock lock(table.lock, kSetTypeCaller);
        RowAt(table, Locate(id)).typeName.store(name, std::memory_order_release);
    });
}

MString MReferenceHandler::GetType(OID& id) {
    return Guarded(kGetTypeCode, [&] {
        if (!id.IsValid()) return MString("");
        Table& table = TheTable();
        ScopeLock lock(table.lock, kGetTypeCaller);
        return MString(RowAt(table, Locate(id)).typeName.load(std::memory_order_acquire));
    });
}

int MReferenceHandler::GetRefCount(OID id) {
    return Guarded(kIndexCode, [&] {
        Table& table = TheTable();
        ScopeLock lock(table.lock, kGetRefCountCaller);
        return RowAt(table, Locate(id)).refCount.load(std::memory_order_acquire);
    });
}

int MReferenceHandler::ObjectCount() {
    return Guarded(kIndexCode, [] {
        Table& table = TheTable();
        return table.rowCount.load(std::memory_order_acquire) - table.freeCount.load(std::memory_order_acquire);
    });
}

void MReferenceHandler::Unregister(OID id, const IObject* object) noexcept {
    GuardedNoThrow(kUnregisterCode, [&] {
        Table& table = TheTable();
        ScopeLock lock(table.lock, kUnregisterCode);
        const int index = FindRow(table, id.value);
        if (index < 0) return;
        Row& row = RowAt(table, index);
        // A row queued for release belongs to Release, which is destroying it.
        if (row.object.load(std::memory_order_acquire) != object || row.releaseQueued.load(std::memory_order_acquire))
            return;
        row.object.store(nullptr, std::memory_order_release);
        row.id.store(0, std::memory_order_release);
        table.freeSlots.Push(index);
        table.freeCount.fetch_add(1, std::memory_order_release);
    });
}

}  // namespace Core
