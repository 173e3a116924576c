// The archive's self-describing compressed buffer: a 24-byte header, then a
// payload stored, or compressed as a zlib-format stream, by bzip2 or the PPM
// coder, and encrypted with the payload cipher when a password is given.
//
// The zlib levels deflate and inflate whole buffers with libdeflate: its
// streams are zlib-format streams that any conforming inflater decodes, and
// it decodes every stream zlib writes. Its bytes differ from zlib's at the
// same level, so two builds may pack one input differently; neither reads
// the other's any worse.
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
    zlibFastest = 1,  // deflate level 1
    zlibNormal = 2,   // deflate level 5
    ppmNormal = 3,    // PPM order 5, 25 MiB, 1 MiB slices
    ppmMax = 4,       // PPM order 13, 100 MiB, 1.5 MiB slices
    zlibMax = 5,      // deflate level 9
    ppmFastest = 6,   // PPM order 2, 10 MiB, 512 KiB slices
    bzipFastest = 7,  // bzip2 block size 2
    bzipNormal = 8,   // bzip2 block size 6
    bzipMax = 9,      // bzip2 block size 9
};

// The deflate level of a buffer level; 0 for the levels deflate does not pack.
int DeflateLevelOf(TECLCompressionLevel level);

// Raw deflate of input (no wrapper) at deflateLevel into out, with the
// compressors the buffers use: the bytes written, 0 when it fails or does not
// fit. Its last block is final.
size_t PackRawDeflate(std::span<const uint8_t> input, int deflateLevel, std::span<uint8_t> out);

// Packs input (at least 1 byte) at level, encrypted when password is not
// empty, with the checksum unless skipCrc. On success output holds header
// and payload. A compressed payload is kept even when longer than the input.
bool ECLCompressAndEncryptBuffer(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc);

// The same packing into output as it stands: answers the bytes of header and
// payload written there, 0 when the packing fails or would pass output's end.
size_t ECLCompressAndEncryptInto(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 std::string_view password, TECLCompressionLevel level, bool skipCrc);

// Seals a payload packed at level after output's header as the two above
// do: encrypts it under password when there is one and writes the header,
// with the checksum of input unless skipCrc. Answers the bytes of header and
// payload, 0 for a payload of 0 bytes.
size_t ECLSealInto(std::span<const uint8_t> input, std::span<uint8_t> output, std::string_view password,
                   TECLCompressionLevel level, bool skipCrc, size_t payloadLength);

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
