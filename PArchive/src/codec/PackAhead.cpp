#include "codec/PackAhead.h"

#include "codec/FormatConstants.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

using namespace ArchiveFormat;

namespace {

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

// The deflate window: how far back a run may look.
constexpr size_t kWindow = 32768;

// Raw deflate, no wrapper, one per level, and raw inflate, with the buffers
// of the check that a run looks at none of the holes before it; one set per
// thread.
struct RunTools {
    ~RunTools() {
        for (z_stream& stream : deflaters)
            if (stream.state != nullptr) deflateEnd(&stream);
        if (inflater.state != nullptr) inflateEnd(&inflater);
    }
    z_stream& Deflater(int deflateLevel) {
        z_stream& stream = deflaters[deflateLevel];
        if (stream.state == nullptr &&
            deflateInit2(&stream, deflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        return stream;
    }
    z_stream& Inflater() {
        if (inflater.state == nullptr && inflateInit2(&inflater, -15) != Z_OK) throw std::bad_alloc();
        return inflater;
    }
    z_stream deflaters[10] = {};
    z_stream inflater{};
    uint8_t otherWindow[kWindow];
    uint8_t piece[65536];
};

RunTools& ThreadRunTools() {
    thread_local RunTools tools;
    return tools;
}

// Whether the packed run decodes to run with otherWindow as the bytes
// before it: a window that differs from the true one in every byte of the
// holes, so that a run that copied any of those bytes decodes to other
// bytes.
bool DecodesAlike(RunTools& tools, std::span<const uint8_t> packed, std::span<const uint8_t> run,
                  size_t windowLength) {
    z_stream& z = tools.Inflater();
    if (inflateReset(&z) != Z_OK || inflateSetDictionary(&z, tools.otherWindow, uInt(windowLength)) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    size_t produced = 0;
    while (produced < run.size()) {
        z.next_out = tools.piece;
        z.avail_out = uInt(std::min(sizeof tools.piece, run.size() - produced));
        const size_t asked = z.avail_out;
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        const size_t got = asked - z.avail_out;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || got == 0 ||
            std::memcmp(tools.piece, run.data() + produced, got) != 0)
            return false;
        produced += got;
    }
    return true;
}

}  // namespace

bool AheadPack::Pack(std::span<const uint8_t> input, std::span<const PackHole> holes, TECLCompressionLevel level,
                     std::span<uint8_t> output) {
    ready_ = false;
    const int deflateLevel = DeflateLevelOf(level);
    if (deflateLevel == 0 || input.empty() || input.size() > UINT32_MAX) return false;
    try {
        RunTools& tools = ThreadRunTools();
        z_stream& z = tools.Deflater(deflateLevel);
        holes_.assign(holes.begin(), holes.end());
        rooms_.clear();
        size_t at = kBufferHeaderSize + kStreamHeader;
        size_t from = 0;
        // Packs the run from from to end at at, ending byte-aligned in a
        // non-final block so that any block may follow; window bytes before
        // it are its dictionary. The last run leaves room for the end of the
        // stream.
        const auto deflateRun = [&](size_t end, size_t roomAfter, size_t window) {
            if (deflateReset(&z) != Z_OK ||
                (window > 0 && deflateSetDictionary(&z, input.data() + from - window, uInt(window)) != Z_OK))
                return false;
            z.next_in = const_cast<Bytef*>(input.data() + from);
            z.avail_in = uInt(end - from);
            z.next_out = output.data() + at;
            z.avail_out = uInt(output.size() - at - roomAfter);
            return deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
        };
        // A run looks back at the bytes before it, holes and all, where the
        // packed run provably copies none of the holes' bytes (it decodes
        // alike with every hole byte changed); else at nothing.
        const auto packRun = [&](size_t end, size_t roomAfter, size_t holesBefore) {
            if (at + roomAfter > output.size()) return false;
            if (end == from) return true;
            const size_t window = std::min(from, kWindow);
            bool packed = false;
            if (window > 0 && deflateRun(end, roomAfter, window)) {
                std::memcpy(tools.otherWindow, input.data() + from - window, window);
                for (size_t i = holesBefore; i-- > 0 && holes_[i].offset + holes_[i].length > from - window;) {
                    const size_t first = std::max<size_t>(holes_[i].offset, from - window);
                    for (size_t b = first; b < holes_[i].offset + holes_[i].length; ++b)
                        tools.otherWindow[b - (from - window)] ^= 0xFF;
                }
                const size_t length = output.size() - roomAfter - z.avail_out - at;
                packed = DecodesAlike(tools, {output.data() + at, length}, input.subspan(from, end - from), window);
            }
            if (!packed && !deflateRun(end, roomAfter, 0)) return false;
            at = output.size() - roomAfter - z.avail_out;
            return true;
        };
        for (const PackHole& hole : holes_) {
            if (hole.offset < from || hole.length == 0 || hole.length > 65535 ||
                uint64_t(hole.offset) + hole.length > input.size())
                return false;
            const size_t room = kStoredBlockHead + hole.length;
            if (!packRun(hole.offset, room, rooms_.size())) return false;
            rooms_.push_back(at);
            at += room;
            from = hole.offset + hole.length;
        }
        if (!packRun(input.size(), kStreamEnd, rooms_.size())) return false;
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
