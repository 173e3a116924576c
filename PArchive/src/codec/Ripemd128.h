// RIPEMD-128 (ISO/IEC 10118-3), the hash that turns an archive password into
// its cipher key. None of the system's crypto libraries offers it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// An incremental RIPEMD-128 digest: Update any number of times, then Final
// once. Final wipes the internal state; the object may then be reused from
// scratch with Reset.
class THash_RipeMD128 {
public:
    using Digest = std::array<uint8_t, 16>;

    THash_RipeMD128() { Reset(); }
    ~THash_RipeMD128();
    THash_RipeMD128(const THash_RipeMD128&) = delete;
    THash_RipeMD128& operator=(const THash_RipeMD128&) = delete;

    void Reset();
    void Update(std::span<const uint8_t> bytes);
    Digest Final();

    // The digest of one whole message.
    static Digest Of(std::string_view message);

private:
    void Transform(const uint8_t* block);
    void Wipe();

    uint32_t state_[4];
    uint8_t pending_[64];
    size_t pendingLength_ = 0;
    uint64_t totalLength_ = 0;
};
