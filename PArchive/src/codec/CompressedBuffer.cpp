#include "codec/CompressedBuffer.h"

#include "Object/Exception.h"
#include "Platform/LittleEndian.h"
#include "codec/BlockCipher.h"
#include "codec/Crc32.h"
#include "codec/FormatConstants.h"
#include "codec/HexText.h"
#include "codec/PpmCoder.h"

#include <bzlib.h>
#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

using namespace ArchiveFormat;

namespace {

constexpr size_t kMaxSize = INT32_MAX;  // sizes in the header are signed 32-bit

using Core::GetLE32;
using Core::PutLE32;

struct Header {
    uint32_t signature;
    int32_t packedSize;
    int32_t unpackedSize;
    uint32_t checksum;
    uint8_t level;
    uint8_t checksumMark;
    uint8_t encryptionMark;
    uint8_t passwordMark;
    int32_t extraLength;
};

void WriteHeader(uint8_t* p, const Header& h) {
    PutLE32(p, h.signature);
    PutLE32(p + 4, uint32_t(h.packedSize));
    PutLE32(p + 8, uint32_t(h.unpackedSize));
    PutLE32(p + 12, h.checksum);
    p[16] = h.level;
    p[17] = h.checksumMark;
    p[18] = h.encryptionMark;
    p[19] = h.passwordMark;
    PutLE32(p + 20, uint32_t(h.extraLength));
}

Header ReadHeader(const uint8_t* p) {
    return Header{GetLE32(p),        int32_t(GetLE32(p + 4)), int32_t(GetLE32(p + 8)), GetLE32(p + 12), p[16], p[17],
                  p[18],             p[19],                   int32_t(GetLE32(p + 20))};
}

// --- packing: each writes the payload into out and answers its length; 0
// when it fails or would pass the end of out ---

// libdeflate's compressors and decompressor, one each per thread, made on
// first use: block workers pack and unpack many buffers each, and a
// compressor's tables cost more to set up than a small buffer to pack.
struct DeflateTools {
    ~DeflateTools() {
        for (libdeflate_compressor* c : compressors) libdeflate_free_compressor(c);
        libdeflate_free_decompressor(decompressor);
    }
    libdeflate_compressor* Compressor(int deflateLevel) {
        libdeflate_compressor*& c = compressors[size_t(deflateLevel)];
        if (!c) c = libdeflate_alloc_compressor(deflateLevel);
        if (!c) throw std::bad_alloc();
        return c;
    }
    libdeflate_decompressor* Decompressor() {
        if (!decompressor) decompressor = libdeflate_alloc_decompressor();
        if (!decompressor) throw std::bad_alloc();
        return decompressor;
    }
    libdeflate_compressor* compressors[10] = {};
    libdeflate_decompressor* decompressor = nullptr;
    std::vector<uint8_t> scratch;  // for an output shorter than the bound
};

DeflateTools& ThreadDeflateTools() {
    thread_local DeflateTools tools;
    return tools;
}

// Deflate by one of libdeflate's formats (compress and its bound). libdeflate
// may fail on an output shorter than its bound even where the result would
// fit, so such an output gets the stream through a buffer of the bound's
// size (a block's output is always long enough).
template <auto Compress, auto Bound>
size_t PackWith(std::span<const uint8_t> input, int deflateLevel, std::span<uint8_t> out) {
    DeflateTools& tools = ThreadDeflateTools();
    libdeflate_compressor* const compressor = tools.Compressor(deflateLevel);
    const size_t bound = Bound(compressor, input.size());
    if (out.size() >= bound) return Compress(compressor, input.data(), input.size(), out.data(), out.size());
    tools.scratch.resize(bound);
    const size_t length = Compress(compressor, input.data(), input.size(), tools.scratch.data(), bound);
    if (length == 0 || length > out.size()) return 0;
    std::copy_n(tools.scratch.begin(), length, out.begin());
    return length;
}

// A zlib-format stream (window 32 KiB, no dictionary, Adler-32 at the end).
size_t PackDeflate(std::span<const uint8_t> input, int deflateLevel, std::span<uint8_t> out) {
    return PackWith<libdeflate_zlib_compress, libdeflate_zlib_compress_bound>(input, deflateLevel, out);
}

size_t PackBzip2(std::span<const uint8_t> input, int blockSize, std::span<uint8_t> out) {
    bz_stream b{};
    if (BZ2_bzCompressInit(&b, blockSize, 0, 0) != BZ_OK) return 0;
    const unsigned room = unsigned(std::min<size_t>(out.size(), UINT_MAX));
    b.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(input.data()));
    b.avail_in = unsigned(input.size());
    b.next_out = reinterpret_cast<char*>(out.data());
    b.avail_out = room;
    int rc = BZ_FINISH_OK;
    while (rc == BZ_FINISH_OK && b.avail_out > 0) rc = BZ2_bzCompress(&b, BZ_FINISH);
    const size_t produced = room - b.avail_out;
    BZ2_bzCompressEnd(&b);
    return rc == BZ_STREAM_END ? produced : 0;
}

struct PpmParameters {
    int order;
    int memoryMiB;
    size_t sliceSize;
};

PpmParameters PpmParametersFor(TECLCompressionLevel level) {
    switch (level) {
        case ppmFastest: return {PPM_FASTEST_MO, PPM_FASTEST_SA, BlockSizeForFastest};
        case ppmNormal: return {PPM_NORMAL_MO, PPM_NORMAL_SA, BlockSizeForNormal};
        default: return {PPM_MAX_MO, PPM_MAX_SA, BlockSizeForMax};
    }
}

// The work area of inSize + inSize / 20 + 50 bytes that no slice may pass.
size_t PpmAreaFor(size_t inputSize) { return inputSize + inputSize / 20 + 50; }

// The input length, then per slice its coded length and coded bytes, all in
// the work area.
size_t PackPpm(std::span<const uint8_t> input, TECLCompressionLevel level, std::span<uint8_t> out) {
    const PpmParameters ppm = PpmParametersFor(level);
    const size_t capacity = std::min(out.size(), PpmAreaFor(input.size()));
    if (capacity < 4) return 0;
    uint8_t* const area = out.data();
    PutLE32(area, uint32_t(input.size()));
    size_t length = 4;
    for (size_t at = 0; at < input.size(); at += ppm.sliceSize) {
        length += 4;
        if (length > capacity) return 0;
        const size_t coded = PpmEncodeSlice(input.subspan(at, std::min(ppm.sliceSize, input.size() - at)),
                                            {area + length, capacity - length}, ppm.order, ppm.memoryMiB);
        if (coded == 0) return 0;
        PutLE32(area + length - 4, uint32_t(coded));
        length += coded;
    }
    return length > 4 ? length : 0;
}

size_t PackStored(std::span<const uint8_t> input, std::span<uint8_t> out) {
    if (input.size() > out.size()) return 0;
    std::copy(input.begin(), input.end(), out.begin());
    return input.size();
}

size_t PackPayload(std::span<const uint8_t> input, TECLCompressionLevel level, std::span<uint8_t> out) {
    switch (level) {
        case eclNone: return PackStored(input, out);
        case zlibFastest:
        case zlibNormal:
        case zlibMax: return PackDeflate(input, DeflateLevelOf(level), out);
        case bzipFastest: return PackBzip2(input, 2, out);
        case bzipNormal: return PackBzip2(input, 6, out);
        case bzipMax: return PackBzip2(input, 9, out);
        case ppmNormal:
        case ppmMax:
        case ppmFastest: return PackPpm(input, level, out);
    }
    return 0;
}

// The longest payload of any level for inputSize bytes: above the worst cases
// that libdeflate and bzip2 state, and the PPM work area.
size_t LongestPayload(size_t inputSize) { return PpmAreaFor(inputSize) + 600; }

// --- unpacking: each fills out with at most limit bytes ---

// Where an unpacker writes: the caller's vector, grown by doubling up to one
// byte past the limit (which is how an over-long stream shows), or a buffer
// of fixed size that a stream may fill but never pass.
class UnpackOutput {
public:
    UnpackOutput(std::vector<uint8_t>& grown, size_t limit) : grown_(&grown), limit_(limit), cap_(limit + 1) {}
    explicit UnpackOutput(std::span<uint8_t> fixed) : room_(fixed), limit_(fixed.size()), cap_(fixed.size()) {}

    size_t Limit() const { return limit_; }
    std::span<uint8_t> Room() const { return room_; }
    // The room for a stream of unknown length: first bytes to begin with.
    void Start(size_t first) {
        if (grown_) Resize(std::clamp<size_t>(first, 1, cap_));
    }
    // Room for exactly n bytes, n at most the limit.
    std::span<uint8_t> Exactly(size_t n) {
        Resize(n);
        return room_;
    }
    // Doubles the room; false when it may not grow.
    bool Grow() {
        if (!grown_ || room_.size() >= cap_) return false;
        Resize(std::min(cap_, room_.size() * 2));
        return true;
    }
    // Keeps the first n bytes written as the result.
    void Keep(size_t n) { Resize(n); }

private:
    void Resize(size_t n) {
        if (!grown_) {
            room_ = room_.first(n);
            return;
        }
        grown_->resize(n);
        room_ = *grown_;
    }

    std::vector<uint8_t>* grown_ = nullptr;
    std::span<uint8_t> room_;
    size_t limit_;
    size_t cap_;
};

// The first room for a stream: the header's size hint, or the payload length
// rounded up to 256 without one.
size_t FirstCapacity(int32_t hint, size_t payloadLength) {
    return hint > 0 ? size_t(hint) : (payloadLength + 255) / 256 * 256;
}

// Decodes the whole stream in one call; when the room is too small, it grows
// and the stream is decoded again (the writer's size hint is exact, so only
// a foreign or damaged header costs that). Bytes after the stream's end are
// ignored.
bool Inflate(std::span<const uint8_t> payload, int32_t hint, UnpackOutput& out) {
    out.Start(FirstCapacity(hint, payload.size()));
    libdeflate_decompressor* const decompressor = ThreadDeflateTools().Decompressor();
    for (;;) {
        const std::span<uint8_t> room = out.Room();
        size_t produced = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress(decompressor, payload.data(), payload.size(),
                                                                room.data(), room.size(), &produced);
        if (rc == LIBDEFLATE_INSUFFICIENT_SPACE && out.Grow()) continue;
        if (rc != LIBDEFLATE_SUCCESS || produced == 0 || produced > out.Limit()) return false;
        out.Keep(produced);
        return true;
    }
}

bool Bunzip2(std::span<const uint8_t> payload, int32_t hint, UnpackOutput& out) {
    out.Start(FirstCapacity(hint, payload.size()));
    bz_stream b{};
    if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) return false;
    b.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(payload.data()));
    b.avail_in = unsigned(payload.size());
    size_t produced = 0;
    int rc = BZ_OK;
    for (;;) {
        const std::span<uint8_t> room = out.Room();
        b.next_out = reinterpret_cast<char*>(room.data() + produced);
        b.avail_out = unsigned(room.size() - produced);
        rc = BZ2_bzDecompress(&b);
        produced = room.size() - b.avail_out;
        if (rc != BZ_OK) break;
        if (b.avail_out == 0) {
            if (!out.Grow()) break;
        } else if (b.avail_in == 0) {
            break;  // the stream ends early
        }
    }
    BZ2_bzDecompressEnd(&b);
    if (rc != BZ_STREAM_END || produced == 0 || produced > out.Limit()) return false;
    out.Keep(produced);
    return true;
}

bool UnpackPpm(std::span<const uint8_t> payload, int32_t unpackedSize, UnpackOutput& out) {
    if (payload.size() < 4) return false;
    const uint32_t total = GetLE32(payload.data());
    if (total > out.Limit() || int64_t(total) != unpackedSize) return false;
    const std::span<uint8_t> room = out.Exactly(total);
    size_t produced = 0;
    for (size_t at = 4; at < payload.size();) {
        if (payload.size() - at < 4) return false;
        const uint32_t coded = GetLE32(payload.data() + at);
        at += 4;
        if (coded > payload.size() - at) return false;
        const auto n = PpmDecodeSlice(payload.subspan(at, coded), room.subspan(produced));
        if (!n) return false;
        produced += *n;
        at += coded;
    }
    return produced == total;
}

bool Unpack(std::span<const uint8_t> payload, const Header& h, UnpackOutput& out) {
    switch (h.level) {
        case eclNone: {
            if (payload.size() > out.Limit()) return false;
            std::copy(payload.begin(), payload.end(), out.Exactly(payload.size()).begin());
            return true;
        }
        case zlibFastest:
        case zlibNormal:
        case zlibMax: return Inflate(payload, h.unpackedSize, out);
        case bzipFastest:
        case bzipNormal:
        case bzipMax: return Bunzip2(payload, h.unpackedSize, out);
        case ppmNormal:
        case ppmMax:
        case ppmFastest: return UnpackPpm(payload, h.unpackedSize, out);
        default: return false;
    }
}

// The header of a buffer and where its payload lies; false for a foreign or
// impossible header.
bool FindPayload(std::span<const uint8_t> input, Header& header, std::span<const uint8_t>& payload) {
    if (input.size() < kBufferHeaderSize) return false;
    header = ReadHeader(input.data());
    if (header.signature != kBufferSignature || header.level > bzipMax || header.packedSize < 0 ||
        header.extraLength < 0)
        return false;
    const uint64_t payloadStart = kBufferHeaderSize + uint64_t(header.extraLength);
    if (payloadStart + uint64_t(header.packedSize) > input.size()) return false;
    payload = input.subspan(size_t(payloadStart), size_t(header.packedSize));
    return true;
}

// Unpacks a decrypted payload and checks the result against the header's
// checksum when it carries one.
bool UnpackChecked(std::span<const uint8_t> payload, const Header& header, UnpackOutput& out) {
    if (!Unpack(payload, header, out)) return false;
    const std::span<const uint8_t> result = out.Room();
    return !header.checksumMark || CRC32(0, result.data(), result.size()) == header.checksum;
}

std::span<const uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool MayPack(size_t inputSize, TECLCompressionLevel level, size_t outputSize) {
    return inputSize > 0 && inputSize <= kMaxSize && level <= bzipMax && outputSize >= kBufferHeaderSize;
}

// Encrypts the payload packed after output's header when there is a
// password and writes the header: the bytes of both, 0 for a failed packing.
size_t Seal(size_t inputSize, std::span<uint8_t> output, std::string_view password, TECLCompressionLevel level,
            bool skipCrc, uint32_t checksum, size_t payloadLength) {
    if (payloadLength == 0 || payloadLength > kMaxSize) return 0;
    Header header{kBufferSignature, int32_t(payloadLength), int32_t(inputSize), 0, level, 0, 0, 0, 0};
    if (!password.empty()) {
        header.encryptionMark = header.passwordMark = 1;
        uint8_t* const payload = output.data() + kBufferHeaderSize;
        TCipher_Rijndael cipher(password);
        cipher.EncodeBuffer(payload, payload, payloadLength);
    }
    if (!skipCrc) {
        header.checksumMark = 1;
        header.checksum = checksum;
    }
    WriteHeader(output.data(), header);
    return kBufferHeaderSize + payloadLength;
}

}  // namespace

size_t PackRawDeflate(std::span<const uint8_t> input, int deflateLevel, std::span<uint8_t> out) {
    return PackWith<libdeflate_deflate_compress, libdeflate_deflate_compress_bound>(input, deflateLevel, out);
}

int DeflateLevelOf(TECLCompressionLevel level) {
    switch (level) {
        case zlibFastest: return 1;
        case zlibNormal: return 5;
        case zlibMax: return 9;
        default: return 0;
    }
}

size_t ECLCompressAndEncryptInto(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc) {
    if (!MayPack(input.size(), level, output.size())) return 0;
    try {
        const size_t payloadLength = PackPayload(input, level, output.subspan(kBufferHeaderSize));
        return ECLSealInto(input, output, password, level, skipCrc, payloadLength);
    } catch (const Core::Exception&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

size_t ECLSealInto(std::span<const uint8_t> input, std::span<uint8_t> output, std::string_view password,
                   TECLCompressionLevel level, bool skipCrc, size_t payloadLength) {
    if (!MayPack(input.size(), level, output.size())) return 0;
    try {
        const uint32_t checksum = skipCrc ? 0 : CRC32(0, input.data(), input.size());
        return Seal(input.size(), output, password, level, skipCrc, checksum, payloadLength);
    } catch (const Core::Exception&) {
        return 0;
    }
}

bool ECLCompressAndEncryptBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc) {
    if (input.empty() || input.size() > kMaxSize || level > bzipMax) return false;
    try {
        // Built in the caller's vector, so that its capacity serves again.
        output.resize(kBufferHeaderSize + LongestPayload(input.size()));
    } catch (const std::bad_alloc&) {
        output.clear();
        return false;
    }
    output.resize(ECLCompressAndEncryptInto(input, output, password, level, skipCrc));
    return !output.empty();
}

bool ECLDecompressAndDecryptBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                                   std::string_view password, size_t outputLimit) {
    Header header{};
    std::span<const uint8_t> payload;
    if (!FindPayload(input, header, payload)) return false;
    try {
        std::vector<uint8_t> decrypted;
        if (header.encryptionMark) {
            if (password.empty()) return false;
            decrypted.assign(payload.begin(), payload.end());
            TCipher_Rijndael cipher(password);
            cipher.DecodeBuffer(decrypted.data(), decrypted.data(), decrypted.size());
            payload = decrypted;
        }
        // Decoded into the caller's vector, so that its capacity serves again.
        UnpackOutput out(output, std::min(outputLimit, kMaxSize));
        const bool ok = UnpackChecked(payload, header, out);
        if (!ok) output.clear();
        return ok;
    } catch (const Core::Exception&) {
        output.clear();
        return false;
    } catch (const std::bad_alloc&) {
        output.clear();
        return false;
    }
}

std::optional<size_t> ECLDecompressAndDecryptInto(std::span<uint8_t> input, std::span<uint8_t> output,
                                                  std::string_view password) {
    Header header{};
    std::span<const uint8_t> payload;
    if (!FindPayload(input, header, payload)) return std::nullopt;
    try {
        if (header.encryptionMark) {
            if (password.empty()) return std::nullopt;
            // Decrypted where it lies: the input is the caller's to change.
            uint8_t* const bytes = input.data() + (payload.data() - input.data());
            TCipher_Rijndael cipher(password);
            cipher.DecodeBuffer(bytes, bytes, payload.size());
        }
        UnpackOutput out(output.first(std::min(output.size(), kMaxSize)));
        if (!UnpackChecked(payload, header, out)) return std::nullopt;
        return out.Room().size();
    } catch (const Core::Exception&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool ECLCompressAndEncryptString(std::string_view input, std::string& output, std::string_view password,
                                 TECLCompressionLevel level, bool skipCrc, bool asHex) {
    output.clear();
    std::vector<uint8_t> packed;
    if (!ECLCompressAndEncryptBuffer(BytesOf(input), packed, password, level, skipCrc)) return false;
    std::string bytes(packed.begin(), packed.end());
    output = asHex ? BytesToHex(bytes) : std::move(bytes);
    return true;
}

bool ECLDecompressAndDecryptString(std::string_view input, std::string& output, std::string_view password,
                                   size_t outputLimit) {
    output.clear();
    std::string fromHex;
    std::string_view packed = input;
    if (!input.starts_with("AACS")) {
        fromHex = HexToBytes(input);
        packed = fromHex;
    }
    std::vector<uint8_t> unpacked;
    if (!ECLDecompressAndDecryptBuffer(BytesOf(packed), unpacked, password, outputLimit)) return false;
    output.assign(unpacked.begin(), unpacked.end());
    return true;
}
