#include "codec/PackAhead.h"

#include "codec/FormatConstants.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

using namespace ArchiveFormat;

namespace {

// The deflate level of a buffer level; 0 for the levels that pack whole
// buffers only.
int DeflateLevelOf(TECLCompressionLevel level) {
    switch (level) {
        case zlibFastest: return 1;
        case zlibNormal: return 5;
        case zlibMax: return 9;
        default: return 0;
    }
}

// The two bytes that open a zlib-format stream: 32 KiB window, deflate, the
// level's hint as zlib gives it, and the check bits.
constexpr size_t kStreamHeader = 2;
void PutStreamHeader(uint8_t* out, int deflateLevel) {
    const unsigned hint = deflateLevel < 2 ? 0 : deflateLevel < 6 ? 1 : deflateLevel == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (hint << 6);
    header += 31 - header % 31;
    out[0] = uint8_t(header >> 8);
    out[1] = uint8_t(header);
}

// A stored deflate block's own bytes before its data: a non-final block,
// its length and the length's complement.
constexpr size_t kStoredBlockHead = 5;
// The final block that ends the stream (fixed codes, nothing but the end
// code), and the Adler-32 after it.
constexpr uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};
constexpr size_t kStreamEnd = sizeof kFinalEmptyBlock + 4;

// Raw deflate, no wrapper, one per thread and level: each run restarts from
// an empty window.
struct RunDeflater {
    explicit RunDeflater(int deflateLevel) {
        if (deflateInit2(&stream, deflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~RunDeflater() { deflateEnd(&stream); }
    z_stream stream{};
};

z_stream& ThreadRunDeflater(int deflateLevel) {
    thread_local std::unique_ptr<RunDeflater> deflaters[10];
    std::unique_ptr<RunDeflater>& deflater = deflaters[deflateLevel];
    if (!deflater) deflater = std::make_unique<RunDeflater>(deflateLevel);
    return deflater->stream;
}

}  // namespace

bool AheadPack::Pack(std::span<const uint8_t> input, std::span<const PackHole> holes, TECLCompressionLevel level,
                     std::span<uint8_t> output) {
    ready_ = false;
    const int deflateLevel = DeflateLevelOf(level);
    if (deflateLevel == 0 || input.empty() || input.size() > UINT32_MAX) return false;
    try {
        z_stream& z = ThreadRunDeflater(deflateLevel);
        holes_.assign(holes.begin(), holes.end());
        rooms_.clear();
        size_t at = kBufferHeaderSize + kStreamHeader;
        size_t from = 0;
        // Ends byte-aligned in a non-final block, so that any block may
        // follow; the last run leaves room for the end of the stream.
        const auto packRun = [&](size_t end, size_t roomAfter) {
            if (at + roomAfter > output.size()) return false;
            if (end == from) return true;
            if (deflateReset(&z) != Z_OK) return false;
            z.next_in = const_cast<Bytef*>(input.data() + from);
            z.avail_in = uInt(end - from);
            z.next_out = output.data() + at;
            z.avail_out = uInt(output.size() - at - roomAfter);
            if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0 || z.avail_out == 0) return false;
            at = output.size() - roomAfter - z.avail_out;
            return true;
        };
        for (const PackHole& hole : holes_) {
            if (hole.offset < from || hole.length == 0 || hole.length > 65535 ||
                uint64_t(hole.offset) + hole.length > input.size())
                return false;
            const size_t room = kStoredBlockHead + hole.length;
            if (!packRun(hole.offset, room)) return false;
            rooms_.push_back(at);
            at += room;
            from = hole.offset + hole.length;
        }
        if (!packRun(input.size(), kStreamEnd)) return false;
        end_ = at;
    } catch (const std::bad_alloc&) {
        return false;
    }
    level_ = level;
    inputSize_ = input.size();
    output_ = output.data();
    ready_ = true;
    return true;
}

size_t AheadPack::Finish(std::span<const uint8_t> input, std::span<uint8_t> output, std::string_view password,
                         TECLCompressionLevel level, bool skipCrc) const {
    if (!ready_ || level != level_ || input.size() != inputSize_ || output.data() != output_)
        return ECLCompressAndEncryptInto(input, output, password, level, skipCrc);
    uint8_t* const out = output.data();
    PutStreamHeader(out + kBufferHeaderSize, DeflateLevelOf(level));
    for (size_t i = 0; i < holes_.size(); ++i) {
        const PackHole& hole = holes_[i];
        uint8_t* const room = out + rooms_[i];
        const uint16_t length = uint16_t(hole.length);
        const uint16_t complement = uint16_t(~length);
        room[0] = 0x00;
        room[1] = uint8_t(length);
        room[2] = uint8_t(length >> 8);
        room[3] = uint8_t(complement);
        room[4] = uint8_t(complement >> 8);
        std::memcpy(room + kStoredBlockHead, input.data() + hole.offset, hole.length);
    }
    uint8_t* const end = out + end_;
    std::memcpy(end, kFinalEmptyBlock, sizeof kFinalEmptyBlock);
    const uint32_t adler = libdeflate_adler32(1, input.data(), input.size());
    const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    std::memcpy(end + sizeof kFinalEmptyBlock, trailer, sizeof trailer);
    return ECLSealInto(input, output, password, level, skipCrc, end_ + kStreamEnd - kBufferHeaderSize);
}
