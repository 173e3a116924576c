// The archive's self-describing compressed buffer: a 24-byte header, then a
// payload stored, or compressed by zlib, bzip2 or the PPM coder, and encrypted
// with the payload cipher when a password is given.
//
// Header (little-endian): "AACS", packed size (i32), unpacked size (i32),
// checksum (CRC32 of the input, or 0), level (u8), checksum mark, encryption
// mark, password mark (u8 each), extra header length (i32), then the payload at
// 24 + extra header length.
//
// Neither operation raises: every failure is the result false. The output
// vector is reused (its capacity serves the next call); a failure found before
// any work (empty or short input, unknown level, foreign or impossible header)
// leaves it as it was, a later failure leaves it empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one-byte compression level of a buffer.
enum TECLCompressionLevel : uint8_t {
    eclNone = 0,      // stored
    zlibFastest = 1,  // zlib level 1
    zlibNormal = 2,   // zlib level 5
    ppmNormal = 3,    // PPM order 5, 25 MiB, 1 MiB slices
    ppmMax = 4,       // PPM order 13, 100 MiB, 1.5 MiB slices
    zlibMax = 5,      // zlib level 9
    ppmFastest = 6,   // PPM order 2, 10 MiB, 512 KiB slices
    bzipFastest = 7,  // bzip2 block size 2
    bzipNormal = 8,   // bzip2 block size 6
    bzipMax = 9,      // bzip2 block size 9
};

// Packs input (at least 1 byte) at level, encrypted when password is not
// empty, with the checksum unless skipCrc. On success output holds header
// and payload. A compressed payload is kept even when longer than the input.
bool ECLCompressAndEncryptBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc);

// The same packing into output as it stands: answers the bytes of header and
// payload written there, 0 when the packing fails or would pass output's end.
size_t ECLCompressAndEncryptInto(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc);

// A packing begun on the first bytes of its input while the rest may still
// change: those bytes go through the compressor at once, and
// ECLCompressAndEncryptRest packs the whole input later, into the same output,
// byte for byte as ECLCompressAndEncryptInto would have. (zlib's output does
// not depend on how its input is handed over as long as nothing is flushed.)
// Only the zlib levels pack in steps; for the others the beginning does
// nothing and the rest is the whole packing.
class ECLPackBeginning {
public:
    // Packs known, the input's first bytes, at level into output, which must
    // be the output later given to ECLCompressAndEncryptRest and stay
    // untouched until then.
    ECLPackBeginning(std::span<const uint8_t> known, std::span<uint8_t> output, TECLCompressionLevel level,
                     bool skipCrc);
    ~ECLPackBeginning();
    ECLPackBeginning(const ECLPackBeginning&) = delete;
    ECLPackBeginning& operator=(const ECLPackBeginning&) = delete;

    // Whether the compressor took the known bytes; when not, the rest packs
    // the whole input.
    bool Begun() const { return deflating_ != nullptr; }
    // Takes the bytes of known, the input's first bytes as far as they are
    // final now, beyond those taken already. A failure ends the beginning.
    void TakeMore(std::span<const uint8_t> known);

    // The compressor's stream, known only to the packing.
    class Deflating;

private:
    friend size_t ECLCompressAndEncryptRest(std::span<const uint8_t> input, std::span<uint8_t> output,
                                            std::string_view password, ECLPackBeginning& begun);

    std::unique_ptr<Deflating> deflating_;
    TECLCompressionLevel level_;
    bool skipCrc_;
    size_t known_ = 0;
    uint32_t checksum_ = 0;
};

// Packs input, whose first bytes begun took and which are unchanged since,
// into output as ECLCompressAndEncryptInto does. The beginning is used up.
size_t ECLCompressAndEncryptRest(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 std::string_view password, ECLPackBeginning& begun);

// Unpacks a buffer into output, which never grows beyond outputLimit bytes
// whatever the header claims: a buffer that would decode to more fails. An
// encrypted buffer needs a non-empty password. A wrong password is found only
// by the decoders and the checksum; a stored buffer without checksum then
// yields other bytes.
bool ECLDecompressAndDecryptBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                                   std::string_view password, size_t outputLimit);

// The same unpacking into output as it stands, which the result may fill but
// not pass: answers the bytes written there, nothing when the unpacking
// fails. An encrypted payload is decrypted where it lies in input. A failure
// may leave anything in output.
std::optional<size_t> ECLDecompressAndDecryptInto(std::span<uint8_t> input, std::span<uint8_t> output,
                                                  std::string_view password);

// The buffer packing over the bytes of a string; with asHex the result is the
// upper-case hexadecimal text of the packed bytes.
bool ECLCompressAndEncryptString(std::string_view input, std::string& output, std::string_view password,
                                 TECLCompressionLevel level, bool skipCrc, bool asHex);

// Unpacks a packed string, or its hexadecimal text when it does not begin with
// "AACS". Hexadecimal text with a foreign character raises the hex format
// error (see HexText.h); that one failure reaches the caller.
bool ECLDecompressAndDecryptString(std::string_view input, std::string& output, std::string_view password,
                                   size_t outputLimit);
