// Listing a folder of 10,000 messages: through the file system (a new
// command processor and tree each time, so every header is read again)
// beside the store's own listing of the same folder (the message files and
// the items made from their headers, on one thread). The store lies in
// $CW_MAIL_BENCH_STORE when that is set (compare_listing_with_frm.sh lists
// it with frm too), else in a temporary folder.
#include "MFSOutlook.h"
#include "MaildirModel.h"

#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kMessages = 10000;

const std::string& Store() {
    static const std::string store = [] {
        static CoreTest::TempFolder scratch;
        const char* given = std::getenv("CW_MAIL_BENCH_STORE");
        const std::string root = given != nullptr ? std::string(given) : scratch / "Maildir";
        CoreTest::IsolateProcessRegistry(scratch / "registry");
        for (const char* part : {"/cur", "/new", "/tmp"}) std::filesystem::create_directories(root + part);
        const std::string body(2000, 'x');
        for (int i = 0; i < kMessages; ++i) {
            const std::string path = root + "/cur/" + std::to_string(1700000000 + i) + ".M1P1.bench:2,S";
            if (!std::filesystem::exists(path))
                CoreTest::WriteFile(path, "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Report " +
                                              std::to_string(i) + "\nDate: Tue, 2 Jan 2024 10:20:30 +0100\n\n" +
                                              body + "\n");
        }
        Core::GetObjectRegistry()->SetString("config/mail/store", root.c_str());
        return root;
    }();
    return store;
}

void StoreListing(benchmark::State& state) {
    const std::string& store = Store();
    for (auto _ : state) {
        int listed = 0;
        const std::vector<Mail::MessageFile> files = Mail::MaildirStore::Messages(store);
        for (size_t i = 0; i < files.size(); ++i) {
            const std::unique_ptr<Mail::IOLItem> item = Mail::MakeListedItem(store, files[i], static_cast<int>(i));
            listed += item->GetName().empty() ? 0 : 1;
        }
        if (listed != kMessages) state.SkipWithError("not every message listed");
    }
}
BENCHMARK(StoreListing)->Unit(benchmark::kMillisecond);

void FileSystemListing(benchmark::State& state) {
    Store();
    for (auto _ : state) {
        MFSOutlook fs;
        fs.Open(Core::MPathString("Agents/Microsoft Outlook/Mailbox/Inbox"), "");
        int listed = 0;
        for (bool more = fs.First(); more; more = fs.Next()) listed += fs.GetName().Length() > 0 ? 1 : 0;
        if (listed != kMessages) state.SkipWithError("not every message listed");
        state.PauseTiming();
        Mail::StopCommandProcessor();
        state.ResumeTiming();
    }
}
BENCHMARK(FileSystemListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
