// The carry-less range coder of the PPM slices: top value 2^24, bottom value
// 2^15, unsigned 32-bit registers, output most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Raised inside the PPM coder when a slice cannot be coded on: the output space
// is full, or the coded data (or the model) reached an impossible state. The
// slice entry points catch it and fail the slice.
struct PpmCodingFailure {};

namespace ppm {

inline constexpr uint32_t kTop = 1u << 24;
inline constexpr uint32_t kBottom = 1u << 15;

class RangeEncoder {
public:
    explicit RangeEncoder(std::span<uint8_t> output) : out_(output) {}

    // Codes the interval [cumulative, cumulative + frequency) of total.
    void Encode(uint32_t cumulative, uint32_t frequency, uint32_t total) {
        range_ /= total;
        if (range_ == 0 || frequency == 0 || cumulative + frequency > total) throw PpmCodingFailure{};
        low_ += cumulative * range_;
        range_ *= frequency;
        Normalize();
    }

    // Emits the four bytes that let the decoder read past the last symbol.
    void Flush() {
        for (int i = 0; i < 4; ++i) {
            Emit(low_ >> 24);
            low_ <<= 8;
        }
    }

    size_t Written() const { return written_; }

private:
    void Normalize() {
        for (;;) {
            if ((low_ ^ (low_ + range_)) >= kTop) {
                if (range_ >= kBottom) break;
                range_ = (0u - low_) & (kBottom - 1);
            }
            Emit(low_ >> 24);
            range_ <<= 8;
            low_ <<= 8;
        }
    }

    void Emit(uint32_t byte) {
        if (written_ >= out_.size()) throw PpmCodingFailure{};
        out_[written_++] = uint8_t(byte);
    }

    std::span<uint8_t> out_;
    size_t written_ = 0;
    uint32_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
};

class RangeDecoder {
public:
    explicit RangeDecoder(std::span<const uint8_t> input) : in_(input) {
        for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
    }

    // The count of the next symbol in a context of the given total; may exceed
    // the total for damaged data, which the model then reads as an escape.
    uint32_t Count(uint32_t total) {
        range_ /= total;
        if (range_ == 0) throw PpmCodingFailure{};
        return (code_ - low_) / range_;
    }

    // Takes the interval [cumulative, cumulative + frequency) of total after Count.
    void Remove(uint32_t cumulative, uint32_t frequency, uint32_t total) {
        if (frequency == 0 || cumulative + frequency > total) throw PpmCodingFailure{};
        low_ += cumulative * range_;
        range_ *= frequency;
        for (;;) {
            if ((low_ ^ (low_ + range_)) >= kTop) {
                if (range_ >= kBottom) break;
                range_ = (0u - low_) & (kBottom - 1);
            }
            code_ = (code_ << 8) | NextByte();
            range_ <<= 8;
            low_ <<= 8;
        }
    }

private:
    // Past the end every byte reads as all ones, which makes the code all ones.
    uint32_t NextByte() { return position_ < in_.size() ? in_[position_++] : 0xFFFFFFFFu; }

    std::span<const uint8_t> in_;
    size_t position_ = 0;
    uint32_t code_ = 0;
    uint32_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
};

}  // namespace ppm
