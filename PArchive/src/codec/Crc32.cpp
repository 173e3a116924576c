#include "codec/Crc32.h"

#include "Platform/LittleEndian.h"
#include "codec/FormatConstants.h"

#include <array>

namespace {

// Eight tables of 256 entries: table[0] is the classic byte table, table[k]
// advances a byte k positions further, so eight bytes fold per step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ ArchiveFormat::kCrcPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

uint32_t CRC32(uint32_t start, const void* buffer, size_t length) {
    if (buffer == nullptr || length == 0) return start;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t crc = start;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t lo = crc ^ Core::GetLE32(p);
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    }
    for (; length > 0; --length, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}
