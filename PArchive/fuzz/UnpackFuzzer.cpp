// Feeds arbitrary bytes to every decoder of the archive codec layer. The first
// byte picks the target; the rest is its input. Whatever the input, decoding
// must end without overrun, and never produce more than the caller's limit;
// packed data must come back unchanged.
#include "DataTransform.h"
#include "Object/Exception.h"
#include "codec/CompressedBuffer.h"
#include "codec/FormatConstants.h"
#include "codec/PpmCoder.h"

#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr size_t kLimit = ArchiveFormat::kBlockBufferSize;

void Check(bool condition) {
    if (!condition) std::abort();
}

void UnpackBuffer(std::span<const uint8_t> input, const char* password) {
    std::vector<uint8_t> out;
    if (ECLDecompressAndDecryptBuffer(input, out, password, kLimit)) Check(out.size() <= kLimit);
}

void DecodeBlock(std::span<const uint8_t> input) {
    std::vector<uint8_t> payload(input.begin(), input.end());
    static std::vector<uint8_t> block(kLimit);
    DT_ECL transform(5, "secret");
    try {
        Check(size_t(transform.Decode(block, payload)) <= kLimit);
    } catch (const Core::Exception&) {
    }
}

void DecodeSlice(std::span<const uint8_t> input) {
    std::vector<uint8_t> out(65536);
    if (const auto n = PpmDecodeSlice(input, out)) Check(*n <= out.size());
}

// Packs the input at the level and password that its first byte names and
// unpacks it again.
void RoundTrip(std::span<const uint8_t> input) {
    if (input.size() < 2 || input.size() > 65536) return;
    const auto level = TECLCompressionLevel(input[0] % 10);
    const char* password = input[0] & 0x80 ? "secret" : "";
    const std::span<const uint8_t> data = input.subspan(1);
    std::vector<uint8_t> packed, back;
    Check(ECLCompressAndEncryptBuffer(data, packed, password, level, (input[0] & 0x40) != 0));
    Check(ECLDecompressAndDecryptBuffer(packed, back, password, data.size()));
    Check(std::equal(back.begin(), back.end(), data.begin(), data.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> input(data + 1, size - 1);
    switch (data[0] % 5) {
        case 0: UnpackBuffer(input, ""); break;
        case 1: UnpackBuffer(input, "secret"); break;
        case 2: DecodeBlock(input); break;
        case 3: DecodeSlice(input); break;
        default: RoundTrip(input); break;
    }
    return 0;
}
