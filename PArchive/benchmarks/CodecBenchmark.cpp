// Throughput of the archive codec layer over 64 MiB of mixed data (text,
// binary records, already compressed bytes), cut into full blocks as the block
// store fills them: the compressed buffer format at levels 0, 2, 5 and 9 with and
// without encryption, raw zlib, libdeflate and bzip2 at the same settings on
// the same blocks, the block transform at the archive's settings, the cipher
// alone, and the buffer checksum beside the CRC-32 of zlib and libdeflate.
#include "RatioLabel.h"
#include "DataTransform.h"
#include "codec/BlockCipher.h"
#include "codec/CompressedBuffer.h"
#include "codec/Crc32.h"
#include "codec/FormatConstants.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBuffer = ArchiveFormat::kBlockBufferSize;
constexpr size_t kBlock = 4063256;            // the most chunk data a store block holds
constexpr size_t kTotal = 64 * 1048576;       // 64 MiB
// Rounded up so that the short last block counts: 16 full blocks cover 65012096 bytes and a 17th
// holds the remaining 2096768.
constexpr size_t kBlocks = (kTotal + kBlock - 1) / kBlock;
// Smaller than a block, so each full block spans almost four pieces and therefore holds all three
// kinds of data.
constexpr size_t kPiece = 1 << 20;
const std::string kPassword = "correct horse battery staple";

// A xorshift generator: it steps the caller's state and returns it, so a fixed seed gives the same
// data on every run. A state of 1 becomes 270369. The state must not be 0, because zero maps to
// itself forever.
uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Appends exactly n bytes of random words; the last word is cut off where the piece ends.
void AppendText(std::vector<uint8_t>& out, size_t n, uint32_t& s) {
    static const char* const kWords[] = {"the ", "archive ", "holds ", "every ", "block ", "of ", "data, ",
                                         "written ", "once; ", "index\n", "restore ", "2024-05-17 "};
    const size_t end = out.size() + n;
    while (out.size() < end) {
        // The 12 is the length of kWords and has to change with it.
        const char* w = kWords[Next(s) % 12];
        for (; *w && out.size() < end; ++w) out.push_back(uint8_t(*w));
    }
}

void AppendBinary(std::vector<uint8_t>& out, size_t n, uint32_t& s) {
    // Records of a counter, a small value and a flag word: typical structured data.
    for (uint32_t i = 0; n >= 16; ++i, n -= 16) {
        // The counter restarts at 0 with each call, and the flag word repeats every eight records:
        // record 9 gets 0x00010001. The bytes are copied in the machine's own byte order.
        const uint32_t record[4] = {i, Next(s) % 1000, 0x00010000u | (i & 7), 0};
        const auto* p = reinterpret_cast<const uint8_t*>(record);
        out.insert(out.end(), p, p + 16);
    }
    // Fills a remainder of under 16 bytes with zeros. A piece of 1048576 bytes is exactly 65536
    // records, so here it adds nothing.
    out.insert(out.end(), n, 0);
}

// Takes bits 13 to 20 of each generator state. Such bytes have almost no redundancy, so a codec
// can hardly shrink them, much like data that is already compressed.
void AppendCompressed(std::vector<uint8_t>& out, size_t n, uint32_t& s) {
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(Next(s) >> 13));
}

// The 64 MiB, one megabyte each of text, binary and compressed bytes in turn.
const std::vector<uint8_t>& MixedData() {
    // Built once, on the first call, and then shared read-only by all benchmarks. Each one calls
    // MixedData before its loop, or the first to run would have the generation in its time.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> out;
        out.reserve(kTotal);
        // One state runs through all pieces, so two pieces of the same kind still differ.
        uint32_t s = 12345;
        // 64 pieces are made: 22 of text, 21 binary and 21 compressed.
        for (size_t i = 0; out.size() < kTotal; ++i) {
            if (i % 3 == 0) AppendText(out, kPiece, s);
            else if (i % 3 == 1) AppendBinary(out, kPiece, s);
            else AppendCompressed(out, kPiece, s);
        }
        out.resize(kTotal);
        return out;
    }();
    return data;
}

// A view into the shared data, with no copy. The index must be below kBlocks: at 16 the length is
// cut to 2096768, while at 17 the offset would lie past the end and the subtraction would wrap
// around.
std::span<const uint8_t> BlockAt(size_t i) {
    return std::span(MixedData()).subspan(i * kBlock, std::min(kBlock, kTotal - i * kBlock));
}

// Reads the second benchmark argument, so a benchmark that calls this must be registered with two,
// as BufferArguments and SettingArguments do.
std::string PasswordFor(const benchmark::State& state) { return state.range(1) ? kPassword : std::string(); }

// Counts the uncompressed 64 MiB per iteration in both directions, so packing and unpacking rates
// compare directly. Called after the timed loop.
void Report(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

// --- the buffer format ---

void BM_BufferPack(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const auto level = TECLCompressionLevel(state.range(0));
    const std::string password = PasswordFor(state);
    std::vector<uint8_t> out;
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // A failed block marks the whole run as an error, so that it does not pass for a valid
            // timing.
            if (!ECLCompressAndEncryptBuffer(BlockAt(i), out, password, level, true)) state.SkipWithError("pack");
            benchmark::DoNotOptimize(out.data());
        }
    Report(state);
}

void BM_BufferUnpack(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const auto level = TECLCompressionLevel(state.range(0));
    const std::string password = PasswordFor(state);
    // All blocks are packed ahead of the timed loop, so that only unpacking is measured.
    std::vector<std::vector<uint8_t>> packed(kBlocks);
    size_t packedTotal = 0;
    for (size_t i = 0; i < kBlocks; ++i) {
        ECLCompressAndEncryptBuffer(BlockAt(i), packed[i], password, level, true);
        packedTotal += packed[i].size();
    }
    std::vector<uint8_t> out;
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            if (!ECLDecompressAndDecryptBuffer(packed[i], out, password, kBuffer)) state.SkipWithError("unpack");
            benchmark::DoNotOptimize(out.data());
        }
    // The label is packed size over original size: 16 MiB left of the 64 would give 0.25.
    SetRatioLabel(state, double(packedTotal) / double(kTotal));
    Report(state);
}

// --- raw libraries on the same blocks, at the settings the levels use ---

void BM_RawZlibCompress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const int zlibLevel = int(state.range(0));
    // Sized for the worst case of a full block, which covers the shorter last block too.
    std::vector<uint8_t> out(compressBound(kBlock));
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // compress2 reads n as the room in out and overwrites it with the size written. It has
            // to be set again for each block, or the next one would get only the previous
            // compressed size as room.
            uLongf n = uLongf(out.size());
            compress2(out.data(), &n, BlockAt(i).data(), uLong(BlockAt(i).size()), zlibLevel);
            benchmark::DoNotOptimize(out.data());
        }
    Report(state);
}

void BM_RawZlibUncompress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const int zlibLevel = int(state.range(0));
    std::vector<std::vector<uint8_t>> packed(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        uLongf n = compressBound(uLong(BlockAt(i).size()));
        // Grown to the worst case for the call, then cut to the size that compress2 reports,
        // because the timed loop takes the input length from size().
        packed[i].resize(n);
        compress2(packed[i].data(), &n, BlockAt(i).data(), uLong(BlockAt(i).size()), zlibLevel);
        packed[i].resize(n);
    }
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // Also in and out: the capacity going in, the restored size coming back, hence the
            // reset per block.
            uLongf n = uLongf(out.size());
            uncompress(out.data(), &n, packed[i].data(), uLong(packed[i].size()));
            benchmark::DoNotOptimize(out.data());
        }
    Report(state);
}

void BM_RawLibdeflateCompress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    // Allocated once outside the timed loop, so its setup is not measured; zlib's compress2 sets
    // up and frees its state within every call.
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(int(state.range(0)));
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, kBlock));
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i)
            benchmark::DoNotOptimize(
                libdeflate_zlib_compress(compressor, BlockAt(i).data(), BlockAt(i).size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    Report(state);
}

void BM_RawLibdeflateDecompress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(int(state.range(0)));
    std::vector<std::vector<uint8_t>> packed(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        packed[i].resize(libdeflate_zlib_compress_bound(compressor, kBlock));
        // The inner call runs first, while the vector still has its worst-case size; the returned
        // length then trims it.
        packed[i].resize(libdeflate_zlib_compress(compressor, BlockAt(i).data(), BlockAt(i).size(), packed[i].data(),
                                                  packed[i].size()));
    }
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // Receives the restored size. Without this pointer libdeflate expects the output to
            // fill the buffer exactly, which the shorter last block would not do.
            size_t n = 0;
            libdeflate_zlib_decompress(decompressor, packed[i].data(), packed[i].size(), out.data(), out.size(), &n);
            benchmark::DoNotOptimize(out.data());
        }
    libdeflate_free_decompressor(decompressor);
    Report(state);
}

void BM_RawBzip2Compress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const int blockSize = int(state.range(0));
    // The worst case that bzip2 documents, 1% more plus 600 bytes: 4063256 + 40632 + 600 =
    // 4104488.
    std::vector<char> out(kBlock + kBlock / 100 + 600);
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            unsigned n = unsigned(out.size());
            // The cast is needed because the bzip2 interface takes a non-const source, although it
            // only reads it. The two zeros ask for no messages and the default work factor.
            BZ2_bzBuffToBuffCompress(out.data(), &n, reinterpret_cast<char*>(const_cast<uint8_t*>(BlockAt(i).data())),
                                     unsigned(BlockAt(i).size()), blockSize, 0, 0);
            benchmark::DoNotOptimize(out.data());
        }
    Report(state);
}

void BM_RawBzip2Decompress(benchmark::State& state) {
    MixedData();  // made before the clock runs
    const int blockSize = int(state.range(0));
    std::vector<std::vector<char>> packed(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        // The same worst-case size as in the compression run; the length that bzip2 returns trims
        // it below.
        packed[i].resize(kBlock + kBlock / 100 + 600);
        unsigned n = unsigned(packed[i].size());
        BZ2_bzBuffToBuffCompress(packed[i].data(), &n, reinterpret_cast<char*>(const_cast<uint8_t*>(BlockAt(i).data())),
                                 unsigned(BlockAt(i).size()), blockSize, 0, 0);
        packed[i].resize(n);
    }
    std::vector<char> out(kBlock);
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            unsigned n = unsigned(out.size());
            // The zeros choose the normal decompression method rather than the slower one that
            // saves memory, and no messages.
            BZ2_bzBuffToBuffDecompress(out.data(), &n, packed[i].data(), unsigned(packed[i].size()), 0, 0);
            benchmark::DoNotOptimize(out.data());
        }
    Report(state);
}

// --- the block transform at the archive's compression settings ---

void BM_TransformEncode(benchmark::State& state) {
    MixedData();  // made before the clock runs
    // One transform serves all blocks and iterations, so its construction stays outside the
    // measured time.
    DT_ECL transform(int(state.range(0)), PasswordFor(state));
    std::vector<uint8_t> payload(kBuffer);
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) benchmark::DoNotOptimize(transform.Encode(payload, BlockAt(i)));
    Report(state);
}

void BM_TransformDecode(benchmark::State& state) {
    MixedData();  // made before the clock runs
    DT_ECL transform(int(state.range(0)), PasswordFor(state));
    std::vector<std::vector<uint8_t>> payloads(kBlocks, std::vector<uint8_t>(kBuffer));
    // Encode returns the payload's length, and the vector is cut to it so that Decode gets just
    // the encoded bytes.
    for (size_t i = 0; i < kBlocks; ++i) payloads[i].resize(size_t(transform.Encode(payloads[i], BlockAt(i))));
    std::vector<uint8_t> block(kBuffer), scratch;
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // The copy is part of the measured time. Without it, the second iteration would decode
            // payloads that the first had already altered.
            scratch = payloads[i];  // decoding unscrambles its source in place
            benchmark::DoNotOptimize(transform.Decode(block, scratch));
        }
    Report(state);
}

// --- the buffer checksum: 0 the archive's CRC32, 1 zlib's crc32, 2
// libdeflate's (both with the inversions the archive's checksum lacks) ---

void BM_Crc32(benchmark::State& state) {
    MixedData();  // made before the clock runs
    // Each checksum starts from the running sum and is folded back into it, which chains the calls
    // so that none can be dropped. The final value is not a checksum of the data.
    uint32_t sum = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            const std::span<const uint8_t> block = BlockAt(i);
            switch (state.range(0)) {
                case 0: sum ^= CRC32(sum, block.data(), block.size()); break;
                case 1: sum ^= uint32_t(crc32(sum, block.data(), uInt(block.size()))); break;
                default: sum ^= libdeflate_crc32(sum, block.data(), block.size()); break;
            }
            benchmark::DoNotOptimize(sum);
        }
    Report(state);
}

// --- the cipher alone ---

// Method is EncodeBuffer or DecodeBuffer, run in place over every block.
template <void (TCipher_Rijndael::*Method)(const uint8_t*, uint8_t*, size_t)>
void BM_Cipher(benchmark::State& state) {
    MixedData();  // made before the clock runs
    // A private copy, because the cipher writes in place and the shared data must stay unchanged
    // for the other benchmarks.
    std::vector<uint8_t> buffer(MixedData().begin(), MixedData().end());
    for (auto _ : state)
        for (size_t i = 0; i < kBlocks; ++i) {
            // A new cipher per block starts each one from a fresh state and puts the key setup
            // into the measured time. Decryption runs over bytes that were never encrypted, since
            // only the speed counts and the result is not checked.
            TCipher_Rijndael cipher(kPassword);
            uint8_t* block = buffer.data() + i * kBlock;
            (cipher.*Method)(block, block, BlockAt(i).size());
        }
    Report(state);
}

void BufferArguments(benchmark::internal::Benchmark* b) {
    // Five levels, each with and without encryption, make ten runs. The order within Args matters:
    // range(0) is read as the level and range(1) by PasswordFor.
    for (const int level : {eclNone, zlibFastest, zlibNormal, zlibMax, bzipMax})
        for (const int encrypted : {0, 1}) b->Args({level, encrypted});
    b->ArgNames({"level", "encrypted"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void SettingArguments(benchmark::internal::Benchmark* b) {
    // Four settings by two make eight runs, with the arguments in the order that the transform
    // benchmarks read them.
    for (const int setting : {0, 2, 5, 9})
        for (const int encrypted : {0, 1}) b->Args({setting, encrypted});
    b->ArgNames({"setting", "encrypted"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_BufferPack)->Apply(BufferArguments);
BENCHMARK(BM_BufferUnpack)->Apply(BufferArguments);
// Each Arg is a run of its own, read through range(0) as the library's level. There is no second
// argument, so these benchmarks cannot use PasswordFor.
BENCHMARK(BM_RawZlibCompress)->ArgName("zlib")->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawZlibUncompress)->ArgName("zlib")->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLibdeflateCompress)->ArgName("libdeflate")->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLibdeflateDecompress)->ArgName("libdeflate")->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is bzip2's block size in units of 100000 bytes, so 6 and 9 mean 600000 and 900000.
BENCHMARK(BM_RawBzip2Compress)->ArgName("bzip2")->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBzip2Decompress)->ArgName("bzip2")->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformEncode)->Apply(SettingArguments);
BENCHMARK(BM_TransformDecode)->Apply(SettingArguments);
// The argument selects the case in the switch of BM_Crc32.
BENCHMARK(BM_Crc32)->ArgName("crc")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Name replaces the long name that the template argument would otherwise give the run.
BENCHMARK(BM_Cipher<&TCipher_Rijndael::EncodeBuffer>)->Name("BM_CipherEncrypt")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cipher<&TCipher_Rijndael::DecodeBuffer>)->Name("BM_CipherDecrypt")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
