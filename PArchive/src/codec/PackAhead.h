// Packing a buffer before all of its bytes are known.
//
// A few short ranges of the buffer (the holes) get their values only later,
// but the rest is known now. At the deflate levels the runs between the
// holes are packed at once, straight into the output where the finished
// buffer will hold them, each as deflate blocks of their own that end
// byte-aligned; room is left for each hole as a stored deflate block. A run
// looks back at nothing before it, so that it never copies a hole's bytes:
// the compressor of whole buffers packs it as a stream of its own, whose
// final block (found by decoding the run once) is then made one that others
// may follow. Once the holes are filled, Finish writes them into that room,
// ends the zlib-format stream and seals the buffer as
// ECLCompressAndEncryptInto would at the same level. Any conforming inflater
// reads the result.
//
// The other levels pack whole buffers only: Pack answers false for them,
// and Finish then packs the whole buffer.
#pragma once

#include "codec/CompressedBuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A range of the buffer whose bytes come later.
struct PackHole {
    uint32_t offset;
    uint32_t length;
};

class AheadPack {
public:
    // Packs the runs of input between holes (in order, apart, inside input,
    // each at most 65,535 bytes) at level into output, which the caller
    // keeps for Finish; false, with nothing packed, for a level that packs
    // whole buffers only or when the runs do not fit.
    bool Pack(std::span<const uint8_t> input, std::span<const PackHole> holes, TECLCompressionLevel level,
              std::span<uint8_t> output);
    // Forgets the runs packed: Finish then packs the whole input.
    void Drop() { ready_ = false; }
    // The buffer of input, whose holes now hold their bytes and whose runs
    // are those packed into output, at level: the bytes written, 0 when it
    // fails. Without the runs of this input at this level (Pack answered
    // false, or the level is another) the whole input is packed anew.
    size_t Finish(std::span<const uint8_t> input, std::span<uint8_t> output, std::string_view password,
                  TECLCompressionLevel level, bool skipCrc) const;

private:
    std::vector<PackHole> holes_;
    // Where in the output the room for each hole begins, and where the
    // runs end.
    std::vector<size_t> rooms_;
    size_t end_ = 0;
    size_t inputSize_ = 0;
    const uint8_t* output_ = nullptr;
    TECLCompressionLevel level_ = eclNone;
    bool ready_ = false;
};
