// The transforms that every archive block passes through between the block
// store's buffers and the stream. A transform never writes past its
// destination: both the store's buffers hold 4 MiB, and a result that would
// not fit fails with "Unable to pack data" / "Unable to unpack data".
#pragma once

#include "codec/CompressedBuffer.h"
#include "codec/PackAhead.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Raise codes of the transform messages ("<code>,Unable to pack data, <system
// text>" and "<code>,Unable to unpack data, <system text>").
inline constexpr int kUnableToPackCode = 29460817;
inline constexpr int kUnableToUnpackCode = 53190642;

// A block transform. Its type id goes into each block header (0 plain copy,
// 1 compressed and encrypted). The password is the one blocks are encrypted
// and decrypted under (empty: none); the block store reads and replaces it
// during its password check.
class DataTransform {
public:
    virtual ~DataTransform();

    // Encodes source into destination and returns the bytes written there.
    virtual int Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) = 0;
    // Decodes source into destination and returns the bytes written there.
    // The source may be changed in the process.
    virtual int Decode(std::span<uint8_t> destination, std::span<uint8_t> source) = 0;
    // Packs what can be packed of source before the bytes at holes are
    // known, into destination (noted in ahead); the plain copy packs
    // nothing ahead.
    virtual void PackAhead(std::span<uint8_t> /*destination*/, std::span<const uint8_t> /*source*/,
                           std::span<const PackHole> /*holes*/, AheadPack& /*ahead*/) {}
    // Encode of source, whose holes now hold their bytes, into the
    // destination that PackAhead packed into, using what it packed: the same
    // format, though not always the same bytes, as Encode.
    virtual int EncodePackedAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                                  const AheadPack& /*ahead*/) {
        return Encode(destination, source);
    }
    // A transform of the same type, settings and password with state of its
    // own, for another thread.
    virtual std::unique_ptr<DataTransform> Clone() const = 0;

    int TypeId() const { return typeId_; }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }

protected:
    DataTransform(int typeId, std::string password) : typeId_(typeId), password_(std::move(password)) {}

private:
    int typeId_;
    std::string password_;
};

// Type id 0: copies, with an empty password.
class DT_Identity final : public DataTransform {
public:
    DT_Identity() : DataTransform(0, {}) {}
    int Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) override;
    int Decode(std::span<uint8_t> destination, std::span<uint8_t> source) override;
    std::unique_ptr<DataTransform> Clone() const override { return std::make_unique<DT_Identity>(); }
};

// Type id 1: packs a block into the compressed buffer format at the level that
// the archive's compression setting (0..9) and the block's score choose,
// encrypted under the password when it is not empty and with the checksum of
// the block's bytes, then scrambles the packed bytes. The level plays no part
// in decoding; a block read back is checked against its checksum when it
// carries one (blocks of older archives carry none and are taken as they are).
class DT_ECL final : public DataTransform {
public:
    DT_ECL(int level, std::string password) : DataTransform(1, std::move(password)), level_(level) {}
    int Encode(std::span<uint8_t> destination, std::span<const uint8_t> source) override;
    int Decode(std::span<uint8_t> destination, std::span<uint8_t> source) override;
    // The runs between the holes are packed ahead at the deflate levels; a
    // block whose filled holes move its score to another level is packed
    // whole at that level.
    void PackAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                   std::span<const PackHole> holes, AheadPack& ahead) override;
    int EncodePackedAhead(std::span<uint8_t> destination, std::span<const uint8_t> source,
                          const AheadPack& ahead) override;
    std::unique_ptr<DataTransform> Clone() const override { return std::make_unique<DT_ECL>(level_, Password()); }
    int Level() const { return level_; }

private:
    // Scrambles the packed bytes at destination's start; raises "Unable to
    // pack data" when nothing was packed.
    static int Scrambled(std::span<uint8_t> destination, size_t packed);

    int level_;
};

// How unevenly the first (at most 1,024) bytes spread over the byte values
// 0..254: a chi-square-like sum in single precision, divided by the count and
// truncated. 0 for no bytes.
int CompressionScore(std::span<const uint8_t> bytes);

// The buffer level for a compression setting and a block's score: stored up to
// the thresholds, zlib 1 for settings 1-3 above 100, zlib 5 for 4-5 above 20,
// bzip2 6 for 6-8 above 10, bzip2 9 for 9 and above always.
TECLCompressionLevel ChooseCompressionLevel(int setting, int score);
