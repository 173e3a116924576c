#include "DataTransform.h"

#include "Object/Exception.h"
#include "codec/FormatConstants.h"

#include <algorithm>
#include <array>

using namespace ArchiveFormat;

namespace {

// The bytes of a source that CompressionScore reads.
constexpr size_t kScoredBytes = 1024;

// The scramble byte of index i is ((i + A) mod M); the pattern repeats every M
// bytes, kept here over a multiple of M long enough for word-wide XOR loops.
constexpr size_t kPatternLength = size_t(kScrambleModulus) * 16;

constexpr std::array<uint8_t, kPatternLength> MakePattern() {
    std::array<uint8_t, kPatternLength> pattern{};
    for (size_t i = 0; i < kPatternLength; ++i) pattern[i] = uint8_t((i + kScrambleAddend) % kScrambleModulus);
    return pattern;
}

constexpr std::array<uint8_t, kPatternLength> kPattern = MakePattern();

// Scrambling and unscrambling are the same XOR.
void Scramble(std::span<uint8_t> bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t phase = at % kPatternLength;
        const size_t run = std::min(kPatternLength - phase, bytes.size() - at);
        uint8_t* p = bytes.data() + at;
        const uint8_t* q = kPattern.data() + phase;
        for (size_t k = 0; k < run; ++k) p[k] ^= q[k];
        at += run;
    }
}

[[noreturn]] void RaiseUnableToPack() {
    Core::Raise(kUnableToPackCode, "Unable to pack data");
}

[[noreturn]] void RaiseUnableToUnpack() {
    Core::Raise(kUnableToUnpackCode, "Unable to unpack data");
}

}  // namespace

DataTransform::~DataTransform() = default;

int DT_Identity::Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) {
    if (source.size() > destination.size()) RaiseUnableToPack();
    std::copy(source.begin(), source.end(), destination.begin());
    return int(source.size());
}

int DT_Identity::Decode(std::span<uint8_t> destination, std::span<uint8_t> source) {
    if (source.size() > destination.size()) RaiseUnableToUnpack();
    std::copy(source.begin(), source.end(), destination.begin());
    return int(source.size());
}

int DT_ECL::Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) {
    // Packed straight into the destination: a block's encoding needs no
    // buffer beyond the two the caller holds. Every block carries the
    // checksum of its bytes, so that a damaged block is refused when read
    // rather than decoded into other bytes.
    const TECLCompressionLevel level = ChooseCompressionLevel(level_, CompressionScore(source));
    return Scrambled(destination, ECLCompressAndEncryptInto(source, destination, Password(), level, false));
}

void DT_ECL::PackAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                       std::span<const PackHole> holes, AheadPack& ahead) {
    ahead.Pack(source, holes, ChooseCompressionLevel(level_, CompressionScore(source)), destination);
}

int DT_ECL::EncodePackedAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                              const AheadPack& ahead) {
    const TECLCompressionLevel level = ChooseCompressionLevel(level_, CompressionScore(source));
    return Scrambled(destination, ahead.Finish(source, destination, Password(), level, false));
}

int DT_ECL::Scrambled(std::span<uint8_t> destination, size_t packed) {
    if (packed == 0) RaiseUnableToPack();
    Scramble(destination.first(packed));
    return int(packed);
}

int DT_ECL::Decode(std::span<uint8_t> destination, std::span<uint8_t> source) {
    // Unscrambled, decrypted and unpacked where the bytes lie: straight into
    // the destination, with no buffer between.
    Scramble(source);
    const std::optional<size_t> unpacked = ECLDecompressAndDecryptInto(source, destination, Password());
    if (!unpacked) RaiseUnableToUnpack();
    return int(*unpacked);
}

int CompressionScore(std::span<const uint8_t> bytes) {
    const size_t n = std::min(bytes.size(), kScoredBytes);
    if (n == 0) return 0;
    int counts[255] = {};
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != 255) ++counts[bytes[i]];
    const int expected = int(n / 255);
    float sum = 0.0f;
    for (const int count : counts) {
        const float deviation = float(count - expected);
        sum += deviation * deviation;
    }
    return int(sum / float(n));
}

TECLCompressionLevel ChooseCompressionLevel(int setting, int score) {
    TECLCompressionLevel level = eclNone;
    if (setting > 0 && score > 100) level = zlibFastest;
    if (setting > 3 && score > 20) level = zlibNormal;
    if (setting > 5 && score > 10) level = bzipNormal;
    if (setting > 8) level = bzipMax;
    return level;
}
