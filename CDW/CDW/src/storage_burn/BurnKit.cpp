#include "BurnKit.h"

#include "DiscDrives.h"
#include "LibraryEnd.h"
#include "OptionStore.h"
#include "StorageLog.h"

#include "Kit.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

using namespace burn;

namespace BurnKit {
namespace {

constexpr char kLibraryUnit[] = "80867584";
constexpr char kFnAttach[] = "80867585";
constexpr char kFnDetach[] = "80867586";
// How long the kit's writer thread may take to end after a failed write has
// left the drive idle.
constexpr auto kWriterEndGrace = std::chrono::seconds(2);

std::atomic<int64_t> lastFailedWriteMs{INT64_MIN};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Setting(const char* name) {
    for (int size = GetOption(name, nullptr, 0); size > 0;) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int answer = GetOption(name, buffer.data(), size);
        if (answer == 0) return std::string(buffer.data());
        size = answer;
    }
    return {};
}

std::string Trimmed(const char* text) {
    std::string value(text);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// The writers libburn finds; the scan happens once, before any drive is
// acquired, because libburn scans only while it holds no drive.
const std::vector<KitDrive>& Writers() {
    static std::once_flag once;
    static std::vector<KitDrive> writers;
    std::call_once(once, [] {
        burn_drive_info* found = nullptr;
        unsigned int count = 0;
        // The scan runs in the background until the call answers nonzero.
        int scanned = 0;
        while ((scanned = burn_drive_scan(&found, &count)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (scanned < 0) return;
        for (unsigned int i = 0; i < count; ++i) {
            const burn_drive_info& info = found[i];
            if (!(info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram)) continue;
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_get_adr(&found[i], address) <= 0) continue;
            const std::string path = address;
            const std::string device = path.substr(path.rfind('/') + 1);
            writers.push_back({device + ":",
                               Trimmed(info.vendor) + " " + Trimmed(info.product) + " " + Trimmed(info.revision), path, path,
                               false});
        }
        burn_drive_info_free(found);
    });
    return writers;
}

// The line of the library's end, once: at its unload, or at the end of the
// service's process, which unloads nothing (the kit is then left to the
// process's end, as the open drive is).
void LogDetach() {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) StorageLog::Info(kLibraryUnit, __LINE__, kFnDetach, "DLL Detach");
}

// Sets the kit up when the library loads, and shuts it down when the process
// ends: the library is linked "nodelete", so that loading it again never sets
// the kit up twice and no thread of the kit runs in an unloaded library.
__attribute__((constructor)) void Attach() {
    char message[1024] = {};
    if (isoburn_initialize(message, 0) <= 0) StorageLog::Error(kLibraryUnit, __LINE__, kFnAttach, message);
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>(""));
    StorageLog::Info(kLibraryUnit, __LINE__, kFnAttach, "DLL Attach");
    StorageLibrary::AtProcessEnd(&LogDetach);
}

__attribute__((destructor)) void Detach() {
    StorageLibrary::Forget(&LogDetach);
    const int64_t graceEnd = lastFailedWriteMs.load() + std::chrono::milliseconds(kWriterEndGrace).count();
    if (graceEnd > NowMs()) std::this_thread::sleep_for(std::chrono::milliseconds(graceEnd - NowMs()));
    isoburn_finish();
    LogDetach();
}

}  // namespace

std::vector<KitDrive> Drives() {
    std::vector<KitDrive> drives = Writers();
    for (const DiscMedia::ImageDrive& image : DiscMedia::ParseImageDrives(Setting(DiscMedia::kImageDrivesSetting)))
        drives.push_back({image.name, image.path, "stdio:" + image.path, image.path, true});
    return drives;
}

void NoteFailedWrite() { lastFailedWriteMs = NowMs(); }

int MediaTypeOfProfile(int profile) {
    switch (profile) {
        case 0x08: return 1;
        case 0x09: return 2;
        case 0x0A: return 3;
        case 0x10: return 4;
        case 0x11: return 5;
        case 0x12: return 6;
        case 0x13:
        case 0x14: return 7;
        case 0x1A: return 10;
        case 0x1B: return 11;
        case 0x2B: return 12;
        default: return 0;
    }
}

int SpeedBitCount(int topFactor) {
    // The highest factor each count of bits reaches, in order.
    static constexpr int kReach[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 32, 40, 44, 48};
    int bits = 0;
    while (bits < 16 && topFactor > kReach[bits]) ++bits;
    return bits;
}

}  // namespace BurnKit
