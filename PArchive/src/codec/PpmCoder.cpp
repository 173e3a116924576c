/*
 * Codes a slice with the PPM model and range coder behind a 4-byte little-endian descriptor, from
 * which the decoder rebuilds the encoder's model order and memory size. Both directions set up
 * allocator and model anew for each call and share one lock, so slices are coded one at a time. An
 * end mark, not a stored length, closes the symbols.
 */
#include "codec/PpmCoder.h"

#include "Platform/LittleEndian.h"
#include "codec/FormatConstants.h"
#include "codec/PpmModel.h"

#include <mutex>

namespace {

constexpr size_t kDescriptorSize = 4;
constexpr size_t kMiB = 1048576;
// The model cannot run at order 1: its successor chain needs a context above
// the order-0 one from the first symbol on.
constexpr int kMinOrder = 2;

std::mutex& PpmLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

size_t PpmEncodeSlice(std::span<const uint8_t> input, std::span<uint8_t> output, int maxOrder, int memoryMiB) {
    // The upper limits keep order - 1 within 4 bits and MiB - 1 within 8, so neither spills into
    // the next field.
    if (maxOrder < kMinOrder || maxOrder > 16 || memoryMiB < 1 || memoryMiB > 256 || output.size() < kDescriptorSize)
        return 0;
    // Order 5 with 25 MiB gives 4 | 24 << 4 | 6 << 12 = 0x6184, stored as 84 61 00 00.
    const uint32_t descriptor =
        uint32_t(maxOrder - 1) | uint32_t(memoryMiB - 1) << 4 | ArchiveFormat::kPpmVariantG << 12;
    for (size_t i = 0; i < kDescriptorSize; ++i) output[i] = uint8_t(descriptor >> (8 * i));

    std::lock_guard lock(PpmLock());
    try {
        PpmSubAllocator memory;
        if (!memory.Obtain(size_t(memoryMiB) * kMiB)) return 0;
        ppm::ModelG model(memory, maxOrder);
        ppm::RangeEncoder coder(output.subspan(kDescriptorSize));
        for (const uint8_t byte : input)
            if (!model.EncodeSymbol(coder, byte)) return 0;
        // Unlike for a byte, false is the expected answer for the end mark.
        if (model.EncodeSymbol(coder, ppm::ModelG::kEndMark)) return 0;
        coder.Flush();
        return kDescriptorSize + coder.Written();
    } catch (const PpmCodingFailure&) {
        return 0;
    }
}

std::optional<size_t> PpmDecodeSlice(std::span<const uint8_t> coded, std::span<uint8_t> output) {
    if (coded.size() < kDescriptorSize) return std::nullopt;
    const uint32_t descriptor = Core::GetLE32(coded.data());
    // Compared without a mask, so stray bits above the variant are refused too.
    if (descriptor >> 12 != ArchiveFormat::kPpmVariantG) return std::nullopt;
    const int maxOrder = int(descriptor & 15) + 1;
    const size_t memoryMiB = ((descriptor >> 4) & 255) + 1;
    if (maxOrder < kMinOrder) return std::nullopt;

    std::lock_guard lock(PpmLock());
    try {
        PpmSubAllocator memory;
        if (!memory.Obtain(memoryMiB * kMiB)) return std::nullopt;
        ppm::ModelG model(memory, maxOrder);
        ppm::RangeDecoder coder(coded.subspan(kDescriptorSize));
        size_t produced = 0;
        for (int symbol = model.DecodeSymbol(coder); symbol != ppm::ModelG::kEndMark;
             symbol = model.DecodeSymbol(coder)) {
            // Tested before the write: a slice that fills output exactly still succeeds if the end
            // mark comes next.
            if (produced == output.size()) return std::nullopt;
            output[produced++] = uint8_t(symbol);
        }
        return produced;
    } catch (const PpmCodingFailure&) {
        return std::nullopt;
    }
}
