/*
 * Digests bytes in 64-byte blocks. Update gathers a partial block in pending_ and feeds whole ones
 * to Transform, which folds each into the four words of state_. Final pads through Update itself,
 * writes the state out as 16 bytes and wipes the object. Wipe leaves zeros rather than the
 * starting values, so Reset has to come between a Final and the next Update.
 */
#include "codec/Ripemd128.h"

#include "Platform/LittleEndian.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Message word order and rotation amounts of the four rounds, left and right line.
constexpr uint8_t kLeftWord[64] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  //
    7, 4, 13, 1,  10, 6,  15, 3,  12, 0,  9,  5,  2,  14, 11, 8,   //
    3, 10, 14, 4, 9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12,  //
    1, 9, 11, 10, 0,  8,  12, 4,  13, 3,  7,  15, 14, 5,  6,  2};
constexpr uint8_t kRightWord[64] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14};
constexpr uint8_t kLeftShift[64] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12};
constexpr uint8_t kRightShift[64] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8};
constexpr uint32_t kLeftConstant[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
// Both constant tables are indexed by round, the word and shift tables by step.
constexpr uint32_t kRightConstant[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

// The boolean function of round r (0..3) as the left line uses them; the right
// line takes them in the opposite order.
inline uint32_t RoundFunction(int r, uint32_t x, uint32_t y, uint32_t z) {
    switch (r) {
        case 0: return x ^ y ^ z;
        case 1: return (x & y) | (~x & z);
        case 2: return (x | ~y) ^ z;
        default: return (x & z) | (y & ~z);
    }
}

}  // namespace

THash_RipeMD128::~THash_RipeMD128() { Wipe(); }

void THash_RipeMD128::Reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    pendingLength_ = 0;
    totalLength_ = 0;
}

// OPENSSL_cleanse is used because a plain memset of memory that is not read again may be optimised
// away, as in the destructor.
void THash_RipeMD128::Wipe() {
    OPENSSL_cleanse(state_, sizeof state_);
    OPENSSL_cleanse(pending_, sizeof pending_);
    pendingLength_ = 0;
    totalLength_ = 0;
}

void THash_RipeMD128::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Core::GetLE32(block + 4 * i);

    uint32_t al = state_[0], bl = state_[1], cl = state_[2], dl = state_[3];
    // Both lines start from the same state and see the same sixteen words; only order, shifts,
    // constants and functions differ.
    uint32_t ar = al, br = bl, cr = cl, dr = dl;
    for (int j = 0; j < 64; ++j) {
        // Step 37, for example, falls in round 2: the left line uses function 2 and the right line
        // function 1.
        const int round = j / 16;
        uint32_t t = std::rotl(al + RoundFunction(round, bl, cl, dl) + x[kLeftWord[j]] + kLeftConstant[round],
                               kLeftShift[j]);
        al = dl;
        dl = cl;
        cl = bl;
        bl = t;
        t = std::rotl(ar + RoundFunction(3 - round, br, cr, dr) + x[kRightWord[j]] + kRightConstant[round],
                      kRightShift[j]);
        ar = dr;
        dr = cr;
        cr = br;
        br = t;
    }
    // Each new word mixes an old state word with one register from each line. The new first word
    // waits in t because state_[0] is still needed for state_[3].
    const uint32_t t = state_[1] + cl + dr;
    state_[1] = state_[2] + dl + ar;
    state_[2] = state_[3] + al + br;
    state_[3] = state_[0] + bl + cr;
    state_[0] = t;
    OPENSSL_cleanse(x, sizeof x);
}

void THash_RipeMD128::Update(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    totalLength_ += n;
    // With 50 bytes pending and 100 arriving, 14 complete the block, 64 go straight to Transform
    // and 22 are left pending.
    if (pendingLength_ > 0) {
        const size_t take = std::min(n, sizeof pending_ - pendingLength_);
        std::memcpy(pending_ + pendingLength_, p, take);
        pendingLength_ += take;
        p += take;
        n -= take;
        // Without this return, the last line of the method would set pendingLength_ to 0 and lose
        // the bytes just gathered.
        if (pendingLength_ < sizeof pending_) return;
        Transform(pending_);
        pendingLength_ = 0;
    }
    for (; n >= 64; n -= 64, p += 64) Transform(p);
    if (n > 0) std::memcpy(pending_, p, n);
    pendingLength_ = n;
}

THash_RipeMD128::Digest THash_RipeMD128::Final() {
    // MD4-family padding: 0x80, zeros, then the message length in bits (LE).
    const uint64_t bits = totalLength_ * 8;
    uint8_t tail[72] = {0x80};
    // The padding leaves exactly 8 bytes of a block for the length: 10 pending bytes take 46,
    // while 60 take 60 and spill into a second block. The longest case, 56 pending, needs 64 + 8
    // bytes, the size of tail.
    const size_t padLength = (pendingLength_ < 56 ? 56 : 120) - pendingLength_;
    for (int i = 0; i < 8; ++i) tail[padLength + i] = uint8_t(bits >> (8 * i));
    // This call also raises totalLength_, so the bit count had to be taken before it. It ends on a
    // block boundary, leaving nothing pending.
    Update({tail, padLength + 8});

    Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = uint8_t(state_[i] >> (8 * k));
    Wipe();
    return digest;
}

THash_RipeMD128::Digest THash_RipeMD128::Of(std::string_view message) {
    THash_RipeMD128 hash;
    hash.Update({reinterpret_cast<const uint8_t*>(message.data()), message.size()});
    return hash.Final();
}
