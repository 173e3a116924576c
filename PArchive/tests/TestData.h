// Byte patterns shared by the codec tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace CodecTest {

// Text-like bytes that every level compresses well, yet not a trivial run.
std::vector<uint8_t> TextLike(size_t length, uint32_t seed = 1);

// Bytes from a fixed pseudo-random sequence: incompressible.
std::vector<uint8_t> Random(size_t length, uint32_t seed = 1);

inline std::vector<uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace CodecTest
