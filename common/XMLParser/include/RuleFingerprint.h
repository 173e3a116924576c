// The fingerprint by which a caller tells a changed schedule rule from an
// unchanged one: the values of the rule's nodes, folded into a number. Every
// place that computes it (the job-rules reader, the schedule page) includes
// this header, so that they agree.
#pragma once

#include <cstdint>
#include <string_view>

namespace RuleFingerprint {

inline constexpr uint32_t kMultiplier = 131;
inline constexpr uint32_t kAddend = 17;
inline constexpr uint32_t kModulus = 16777213;
inline constexpr uint32_t kOffset = 10000000;

// Each byte (0-255) at its zero-based position p adds byte * (p * kMultiplier
// + kAddend) to an unsigned 32-bit sum that wraps; the fingerprint is the sum
// modulo kModulus plus kOffset.
inline uint32_t Fold(std::string_view text) {
    uint32_t sum = 0;
    for (size_t p = 0; p < text.size(); ++p)
        sum += static_cast<uint32_t>(static_cast<unsigned char>(text[p])) *
               (static_cast<uint32_t>(p) * kMultiplier + kAddend);
    return sum % kModulus + kOffset;
}

}  // namespace RuleFingerprint
