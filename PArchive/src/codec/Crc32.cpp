#include "codec/Crc32.h"

#include <libdeflate.h>

uint32_t CRC32(uint32_t start, const void* buffer, size_t length) {
    if (buffer == nullptr || length == 0) return start;
    // libdeflate's CRC-32 is the same reflected CRC with the register
    // inverted before and after (as zlib's); inverting around it undoes that.
    // It folds with carry-less multiplication where the processor has it.
    return ~libdeflate_crc32(~start, buffer, length);
}
