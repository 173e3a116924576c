// The constants that every writer and reader of archive payloads must share.
// Changing any of them makes existing archives unreadable: they are fixed here,
// once, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ArchiveFormat {

// Compressed buffer header.
inline constexpr uint32_t kBufferSignature = 0x53434141;  // the bytes "AACS"
inline constexpr size_t kBufferHeaderSize = 24;

// The checksum a buffer header may carry: the reflected CRC-32 polynomial with
// a register that starts at the value passed and is never inverted.
inline constexpr uint32_t kCrcPolynomial = 0xEDB88320;

// Block payload scramble of the compressing transform: byte i of the packed
// buffer is XORed with ((i + kScrambleAddend) mod kScrambleModulus).
inline constexpr uint32_t kScrambleAddend = 93;
inline constexpr uint32_t kScrambleModulus = 251;
static_assert(kScrambleModulus >= 1 && kScrambleModulus <= 256);

// The block buffers of the store: no transform reads or writes more.
inline constexpr size_t kBlockBufferSize = 4194304;

// PPM parameters by level: maximum model order (MO) and model memory in MiB (SA).
inline constexpr int PPM_FASTEST_MO = 2;
inline constexpr int PPM_FASTEST_SA = 10;
inline constexpr int PPM_NORMAL_MO = 5;
inline constexpr int PPM_NORMAL_SA = 25;
inline constexpr int PPM_MAX_MO = 13;
inline constexpr int PPM_MAX_SA = 100;

// Input slice sizes of the PPM levels.
inline constexpr size_t BlockSizeForFastest = 524288;
inline constexpr size_t BlockSizeForNormal = 1048576;
inline constexpr size_t BlockSizeForMax = 1572864;
inline constexpr size_t DefaultMaxBlockSize = 1048576;

// PPM slice descriptor: (order - 1) | ((MiB - 1) << 4) | (variant << 12),
// variant G counted from A = 0.
inline constexpr uint32_t kPpmVariantG = 6;

}  // namespace ArchiveFormat
