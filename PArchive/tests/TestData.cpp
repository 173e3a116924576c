/*
 * Generates repeatable test bytes: the same length and seed give the same output on every run, so
 * a failure can be reproduced.
 */
#include "TestData.h"

#include <string>

namespace CodecTest {

namespace {

// A xorshift step; a state of 0 would stay 0 forever.
uint32_t Next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

std::vector<uint8_t> TextLike(size_t length, uint32_t seed) {
    static const char* const kWords[] = {"archive ", "block ",  "backup ", "stream ", "index ", "the ",
                                         "of ",      "value\n", "entry ",  "restore ", "42 ",  "chunk, "};
    std::vector<uint8_t> out;
    out.reserve(length);
    // The added 1 keeps seed 0 from starting at state 0.
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < length) {
        const std::string_view word = kWords[Next(state) % 12];
        for (const char c : word) {
            // The last word is cut to meet the length exactly.
            if (out.size() == length) break;
            out.push_back(uint8_t(c));
        }
    }
    return out;
}

std::vector<uint8_t> Random(size_t length, uint32_t seed) {
    std::vector<uint8_t> out(length);
    uint32_t state = seed * 2654435761u + 7;
    for (auto& b : out) b = uint8_t(Next(state) >> 11);
    return out;
}

}  // namespace CodecTest
