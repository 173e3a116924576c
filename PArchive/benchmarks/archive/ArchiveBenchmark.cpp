// Throughput of the archive file system over an archive in memory: writing
// and reading 64 MiB of mixed entries (text, binary records, compressed
// bytes) at the settings the engine uses, with and without encryption;
// equal data written many times; and the index rebuild of an archive that
// lost its trailer. Data is made before the clock runs.
#include "../RatioLabel.h"
#include "IsolatedRegistry.h"
#include "MemoryFile.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "fs/MFileSystemCWA.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ArchiveTest::Bytes;

constexpr size_t kEntry = 1 << 20;
constexpr size_t kEntries = 64;
constexpr int64_t kPiece = 65536;
const char kPassword[] = "correct horse battery staple";

uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Entry i: text, binary records or compressed bytes in turn.
const std::vector<Bytes>& MixedEntries() {
    static const std::vector<Bytes> entries = [] {
        static const char* const kWords[] = {"the ", "archive ", "holds ", "every ", "block ", "of ",
                                             "data, ", "written ", "once; ", "index\n", "restore ", "42 "};
        std::vector<Bytes> out(kEntries);
        uint32_t s = 4711;
        for (size_t i = 0; i < kEntries; ++i) {
            Bytes& e = out[i];
            e.reserve(kEntry);
            while (e.size() < kEntry) {
                if (i % 3 == 0) {
                    for (const char* w = kWords[Next(s) % 12]; *w; ++w) e.push_back(uint8_t(*w));
                } else if (i % 3 == 1) {
                    const uint32_t record[4] = {uint32_t(e.size()), Next(s) % 1000, 0x10000, 0};
                    e.insert(e.end(), reinterpret_cast<const uint8_t*>(record), reinterpret_cast<const uint8_t*>(record) + 16);
                } else {
                    e.push_back(uint8_t(Next(s) >> 13));
                }
            }
            e.resize(kEntry);
        }
        return out;
    }();
    return entries;
}

// A registry of its own in a fresh folder, and the password for encrypted reads.
void PrepareRegistry() {
    static const bool prepared = [] {
        CoreTest::IsolateProcessRegistryInTemp();
        class Held : public Core::IObject {
        public:
            Core::MString GetValue(const Core::MString&) override { return kPassword; }
        };
        Core::GetObjectRegistry()->Set(Core::RegistryNames::kRestorePwd2, Core::MReference<Core::IObject>(new Held));
        return true;
    }();
    benchmark::DoNotOptimize(prepared);
}

std::shared_ptr<Bytes> Write(const std::vector<Bytes>& entries, int level, bool encrypted) {
    auto bytes = std::make_shared<Bytes>();
    bytes->reserve(kEntries * kEntry + kEntry);
    Core::MReference<MFileSystemCWA> archive(new MFileSystemCWA);
    archive->OpenArchive(ArchiveTest::MemoryStream(bytes), "cwo");
    archive->SetCompression(level);
    archive->SetEncryption(encrypted ? 5 : 0);
    archive->SetPassword(encrypted ? kPassword : "");
    for (size_t i = 0; i < entries.size(); ++i) {
        Core::MReference<Core::IByteStream> entry = archive->OpenStream(("e/" + std::to_string(i)).c_str(), "cwo");
        const Bytes& content = entries[i];
        for (size_t at = 0; at < content.size();)
            at += size_t(entry->Write(reinterpret_cast<const char*>(content.data() + at),
                                      std::min<int64_t>(kPiece, int64_t(content.size() - at))));
        entry->Close();
    }
    archive->CloseArchive();
    return bytes;
}

// Reads every entry to its end; false when one came back short.
bool ReadAll(const std::shared_ptr<Bytes>& bytes, size_t count) {
    Core::MReference<MFileSystemCWA> archive(new MFileSystemCWA);
    archive->OpenArchive(ArchiveTest::MemoryStream(bytes), "r");
    std::vector<char> piece(kPiece);
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        Core::MReference<Core::IByteStream> entry = archive->OpenStream(("e/" + std::to_string(i)).c_str(), "r");
        for (int64_t n; (n = entry->Read(piece.data(), kPiece)) > 0;) total += size_t(n);
    }
    return total == count * kEntry;
}

void BM_ArchiveWrite(benchmark::State& state) {
    PrepareRegistry();
    const std::vector<Bytes>& entries = MixedEntries();
    size_t size = 0;
    for (auto _ : state) size = Write(entries, int(state.range(0)), state.range(1) != 0)->size();
    SetRatioLabel(state, double(size) / double(kEntries * kEntry));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntries * kEntry));
}

void BM_ArchiveRead(benchmark::State& state) {
    PrepareRegistry();
    const std::shared_ptr<Bytes> bytes = Write(MixedEntries(), int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        if (!ReadAll(bytes, kEntries)) state.SkipWithError("short entry");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntries * kEntry));
}

// The same 8 MiB written eight times: all but the first copy become references.
void BM_EqualDataWriteAndRead(benchmark::State& state) {
    PrepareRegistry();
    std::vector<Bytes> copies;
    for (int copy = 0; copy < 8; ++copy)
        for (size_t i = 0; i < 8; ++i) copies.push_back(MixedEntries()[i]);
    size_t size = 0;
    for (auto _ : state) {
        const std::shared_ptr<Bytes> bytes = Write(copies, 5, false);
        if (!ReadAll(bytes, copies.size())) state.SkipWithError("short entry");
        size = bytes->size();
    }
    SetRatioLabel(state, double(size) / double(copies.size() * kEntry));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copies.size() * kEntry));
}

// The scan of an archive of N small entries without its trailer.
void BM_IndexRebuild(benchmark::State& state) {
    PrepareRegistry();
    std::vector<Bytes> small(size_t(state.range(0)), Bytes(100, 7));
    for (size_t i = 0; i < small.size(); ++i) small[i][0] = uint8_t(i);
    auto bytes = Write(small, 5, false);
    bytes->resize(bytes->size() - 32);
    uint32_t round = 0;
    for (auto _ : state) {
        // A store id of its own each time, so that the cached index of the
        // previous round is not taken.
        auto copy = std::make_shared<Bytes>(*bytes);
        ++round;
        std::memcpy(copy->data() + 24, &round, sizeof round);
        Core::MReference<MFileSystemCWA> archive(new MFileSystemCWA);
        archive->OpenArchive(ArchiveTest::MemoryStream(copy), "r");
        benchmark::DoNotOptimize(archive->First());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Settings(benchmark::internal::Benchmark* b) {
    for (const int level : {0, 2, 5, 9})
        for (const int encrypted : {0, 1}) b->Args({level, encrypted});
    b->ArgNames({"setting", "encrypted"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_ArchiveWrite)->Apply(Settings);
BENCHMARK(BM_ArchiveRead)->Apply(Settings);
BENCHMARK(BM_EqualDataWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
