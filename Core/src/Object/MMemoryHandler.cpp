/*
 * Hands out zeroed memory blocks and records each address with its size, so that a wrong Free is
 * reported instead of reaching delete[]. An address moves from the live blocks to the released
 * ones in Free, and back when Alloc receives it again from new. Alloc, Free and SizeOf hold the
 * library-wide lock while they touch these records.
 */
#include "Object/MMemoryHandler.h"

#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Thread/MCriticalSection.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace Core {

namespace {

constexpr int kGetInstanceCode = 25513900;
constexpr int kAllocCode = 23118839;
constexpr int kFreeCode = 22001777;
constexpr int kAllocEmptyCode = 10051766;
constexpr int kNullPointerCode = 74943755;
constexpr int kAlreadyDeletedCode = 70099841;
constexpr int kUnknownBlockCode = 90109066;

// Holds the library-wide lock for one scope, also when a failure leaves it.
class GlobalLockScope {
public:
    GlobalLockScope() { EnterGlobalLock(); }
    ~GlobalLockScope() { LeaveGlobalLock(); }
    // A copy would leave the lock a second time.
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
};

// The bookkeeping, under the library-wide lock. An address is never in both.
struct Blocks {
    std::unordered_map<const void*, int> sizes;  // live blocks
    std::unordered_set<const void*> released;    // given back, not handed out since
};

Blocks& TheBlocks() {
    static auto* blocks = new Blocks;  // never destroyed: objects may be freed during exit
    return *blocks;
}

}  // namespace

MMemoryHandler* MMemoryHandler::instance = nullptr;

MMemoryHandler* MMemoryHandler::GetInstance() {
    return Guarded(kGetInstanceCode, [] {
        // The static is initialized once even when threads race here; instance stays null until
        // then.
        static MMemoryHandler* const created = instance = new MMemoryHandler;
        return created;
    });
}

MMemoryHandler::~MMemoryHandler() { Close(); }

void* MMemoryHandler::Alloc(int size) {
    return Guarded(kAllocCode, [&] {
        if (size < 1) RaiseWithSystemText(kAllocEmptyCode, "Alloc empty", errno);
        GlobalLockScope lock;
        char* block = new char[static_cast<size_t>(size)];
        std::memset(block, 0, static_cast<size_t>(size));
        Blocks& blocks = TheBlocks();
        try {
            // new may return an address freed earlier. Left in released, it would make the next
            // Free report a block already deleted.
            blocks.released.erase(block);
            blocks.sizes[block] = size;
        } catch (...) {
            // Recording can fail for lack of memory; the block is then forgotten and freed, so
            // neither a leak nor a stale entry remains.
            blocks.sizes.erase(block);
            delete[] block;
            throw;
        }
        return static_cast<void*>(block);
    });
}

void MMemoryHandler::Free(void* block) {
    Guarded(kFreeCode, [&] {
        GlobalLockScope lock;
        if (block == nullptr) RaiseWithSystemText(kNullPointerCode, "Null pointer", errno);
        Blocks& blocks = TheBlocks();
        // Tested before the size lookup, because a released address has no size entry and would
        // otherwise be reported as unknown.
        if (blocks.released.contains(block))
            RaiseWithSystemText(kAlreadyDeletedCode, "Data block already deleted", errno);
        const auto found = blocks.sizes.find(block);
        if (found == blocks.sizes.end()) RaiseWithSystemText(kUnknownBlockCode, "Unknown data block", errno);
        // The insert comes first since it may throw: the block then stays live and can be freed
        // later. The steps after it don't throw.
        blocks.released.insert(block);
        blocks.sizes.erase(found);
        delete[] static_cast<char*>(block);
    });
}

// Returns -1 for an address that isn't live, be it null, released or never handed out. The block
// must be given by its start, as a pointer into its middle isn't found.
int MMemoryHandler::SizeOf(void* block) {
    GlobalLockScope lock;
    const Blocks& blocks = TheBlocks();
    const auto found = blocks.sizes.find(block);
    return found == blocks.sizes.end() ? -1 : found->second;
}

int MMemoryHandler::MemoryUsage() { return 0; }

void MMemoryHandler::Close() { LOG("Closing Memory Handler"); }

}  // namespace Core
