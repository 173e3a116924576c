// The checksum of the compressed buffer format.
#pragma once

#include <cstddef>
#include <cstdint>

// The table-driven reflected CRC over the CRC-32 polynomial, with the register
// starting at `start` and no inversion at either end (so it differs from zlib's
// crc32: "abc" gives 0xCA6598D0). A null buffer or a length of 0 returns
// `start` unchanged.
uint32_t CRC32(uint32_t start, const void* buffer, size_t length);
