// The two digests of the block store: the password check that every block
// header carries, and the fingerprint under which equal data is found again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct evp_md_ctx_st;

// The password check of a block header: the wrapping 32-bit sum of the four
// little-endian words of the MD5 digest of the password's bytes; 0 for the
// empty password (no check).
uint32_t PasswordCheckValue(std::string_view password);

// The wrapping sum of a 16-byte digest's four little-endian words.
uint32_t FoldDigest(std::span<const uint8_t, 16> digest);

// SHA-256 of chunk data. The table of equal data is internal to the writer,
// so it uses a digest that no one can make collide on purpose.
using ChunkDigest = std::array<uint8_t, 32>;

// Hashes chunk after chunk with one reused context. Raises "Digest failed"
// when the crypto library refuses.
class ChunkHasher {
public:
    ChunkHasher();
    ~ChunkHasher();
    ChunkHasher(const ChunkHasher&) = delete;
    ChunkHasher& operator=(const ChunkHasher&) = delete;

    ChunkDigest Digest(std::span<const uint8_t> data);

private:
    evp_md_ctx_st* context_;
};
