// The process-wide allocator of the blocks that hold core objects.
//
// Every IObject's operator new and delete, in whatever library they are
// compiled, come here. Beside plain heap allocation it records the size of each
// live block and the addresses given back, so that a block given back twice or
// a pointer it never handed out is refused with an error text instead of
// corrupting the heap.
#pragma once

namespace Core {

class MMemoryHandler {
public:
    // The one instance; null until the first GetInstance. Never destroyed.
    static MMemoryHandler* instance;

    // The one instance, made on first use (safe against concurrent first calls).
    static MMemoryHandler* GetInstance();

    // A zero-filled block of size bytes. Raises "Alloc empty" for a size below 1;
    // an exhausted heap reaches the caller as ",Unknown Error".
    void* Alloc(int size);

    // Gives a block back. Refuses, leaving everything untouched, a null pointer
    // ("Null pointer"), a block given back already ("Data block already
    // deleted") and an address it never handed out ("Unknown data block").
    void Free(void* block);

    // The recorded size of a live block, -1 for any other address.
    int SizeOf(void* block);

    // Always 0: no usage figure is kept.
    int MemoryUsage();

    // Only reports the closing; Alloc and Free go on working.
    void Close();

    ~MMemoryHandler();
    MMemoryHandler(const MMemoryHandler&) = delete;
    MMemoryHandler& operator=(const MMemoryHandler&) = delete;

private:
    MMemoryHandler() = default;
};

}  // namespace Core
