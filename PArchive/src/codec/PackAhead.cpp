#include "codec/PackAhead.h"

#include "codec/FormatConstants.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <new>
#include <optional>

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

// The most bytes that ending a run on a byte boundary adds after its last
// byte: an empty stored block's header byte, with one more where the header
// crosses into it, and its length and the length's complement.
constexpr size_t kRunEndMost = 1 + 4;

// Raw inflate and a buffer for what it decodes, for finding the blocks of a
// packed run; one set per thread.
struct RunTools {
    ~RunTools() {
        if (inflater.state != nullptr) inflateEnd(&inflater);
    }
    z_stream& Inflater() {
        if (inflater.state == nullptr && inflateInit2(&inflater, -15) != Z_OK) throw std::bad_alloc();
        if (inflateReset(&inflater) != Z_OK) throw std::bad_alloc();
        return inflater;
    }
    z_stream inflater{};
    uint8_t piece[65536];
};

RunTools& ThreadRunTools() {
    thread_local RunTools tools;
    return tools;
}

// The bit at which the next block's header begins, where inflate stopped
// between two blocks.
uint64_t BitBetweenBlocks(const z_stream& z, const uint8_t* start) {
    return uint64_t(z.next_in - start) * 8 - uint64_t(z.data_type & 63);
}

// The final block of a whole raw deflate stream: the bits where its header
// begins and where it ends.
struct FinalBlock {
    uint64_t header;
    uint64_t end;
};

// The final block of packed, found by decoding it; none when it does not
// decode to runLength bytes.
std::optional<FinalBlock> FindFinalBlock(RunTools& tools, std::span<const uint8_t> packed, size_t runLength) {
    z_stream& z = tools.Inflater();
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    uint64_t header = 0;
    for (;;) {
        z.next_out = tools.piece;
        z.avail_out = uInt(sizeof tools.piece);
        // Z_BLOCK stops after each block: between two (128), or after the
        // final one (128 and 64), where the stream's last bit is known.
        if (inflate(&z, Z_BLOCK) != Z_OK) return std::nullopt;
        if ((z.data_type & 128) == 0) continue;
        const uint64_t bit = BitBetweenBlocks(z, packed.data());
        if ((z.data_type & 64) == 0) {
            header = bit;
            continue;
        }
        if (z.total_out != runLength) return std::nullopt;
        return FinalBlock{header, bit};
    }
}

// Ends a run whose last block ends at bit end of out on a byte boundary, as
// a sync flush does: an empty stored block that is not final. Answers the
// run's bytes.
size_t EndRunOnByte(std::span<uint8_t> out, uint64_t end) {
    size_t at = size_t(end / 8);
    const unsigned offset = unsigned(end % 8);
    // The header's three bits (not final, stored) are zero, as are the bits
    // up to the byte boundary after them.
    if (offset == 0) {
        out[at++] = 0;
    } else {
        out[at] = uint8_t(out[at] & ((1u << offset) - 1));
        ++at;
        if (offset > 5) out[at++] = 0;
    }
    constexpr uint8_t kEmptyLength[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(out.data() + at, kEmptyLength, sizeof kEmptyLength);
    return at + sizeof kEmptyLength;
}

}  // namespace

bool AheadPack::Pack(std::span<const uint8_t> input, std::span<const PackHole> holes, TECLCompressionLevel level,
                     std::span<uint8_t> output) {
    ready_ = false;
    const int deflateLevel = DeflateLevelOf(level);
    if (deflateLevel == 0 || input.empty() || input.size() > UINT32_MAX) return false;
    try {
        RunTools& tools = ThreadRunTools();
        holes_.assign(holes.begin(), holes.end());
        rooms_.clear();
        size_t at = kBufferHeaderSize + kStreamHeader;
        size_t from = 0;
        // Packs the run from from to end at at, as deflate blocks of its own
        // that look back at nothing before it: the whole-buffer compressor
        // packs it, and its final block is made one that others follow, ended
        // byte-aligned. The last run leaves room for the end of the stream.
        const auto packRun = [&](size_t end, size_t roomAfter) {
            if (at + roomAfter > output.size()) return false;
            if (end == from) return true;
            const size_t room = output.size() - at - roomAfter;
            if (room <= kRunEndMost) return false;
            const std::span<const uint8_t> run = input.subspan(from, end - from);
            const std::span<uint8_t> into = output.subspan(at, room);
            const size_t packed = PackRawDeflate(run, deflateLevel, into.first(room - kRunEndMost));
            if (packed == 0) return false;
            const std::optional<FinalBlock> final = FindFinalBlock(tools, into.first(packed), run.size());
            if (!final) return false;
            // Not final any more: another block may follow.
            into[size_t(final->header / 8)] &= uint8_t(~(1u << (final->header % 8)));
            at += EndRunOnByte(into, final->end);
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
