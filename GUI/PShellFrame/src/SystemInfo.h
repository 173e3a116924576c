// What the editor records about the machine at every start, in "system.log"
// in the log folder: the system's name, memory and swap figures, the program
// folder and version, and one line per drive. The main program's error report
// copies these lines.
//
// The readers take the texts of /etc/os-release and /proc/meminfo, and the
// drives come from the mount table, so that each can be fed from a test.
// Only local disks are asked for their sizes: a dead network mount must not
// stall the start.
#pragma once

#include "Platform/MountTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Frame {

// The PRETTY_NAME of an os-release text (its quotes and escapes undone); the
// NAME when there is no PRETTY_NAME; empty when neither is there.
std::string OsNameFromRelease(std::string_view osRelease);

// The running system's name from /etc/os-release (or /usr/lib/os-release),
// cached once found; empty when neither names it. The tray program shows the
// same name.
std::string GetWindowsVersionName();

struct MemoryFigures {
    uint64_t ramTotal = 0;      // bytes
    uint64_t ramAvailable = 0;  // bytes
    uint64_t swapTotal = 0;
    uint64_t swapFree = 0;
};

// The figures of a /proc/meminfo text (its kB values in bytes); missing
// lines count 0.
MemoryFigures MemoryFromMeminfo(std::string_view meminfo);

// 100 - available / (total / 100) in integer steps: the part in use in
// percent; 0 for a total below 100, where the steps would divide by zero.
uint64_t UsagePercent(uint64_t total, uint64_t available);

// The size of one drive: free and total bytes, when the drive can be asked.
struct DriveSize {
    int64_t free = 0;
    int64_t total = 0;
};
using DriveSizeQuery = std::function<std::optional<DriveSize>(const std::string& mountPoint)>;
using DriveKindQuery = std::function<Core::Platform::DriveKind(const Core::Platform::MountEntry&)>;

// The line of one drive: tab, mount point, tab, kind name, tab, file-system
// type, tab, and "free", tab, "total" when its total is known and above 0.
// Only a local disk is asked for its size (by size) and shows its type.
std::string DriveLine(const Core::Platform::MountEntry& mount, Core::Platform::DriveKind kind,
                      const DriveSizeQuery& size);

struct SystemFacts {
    std::string systemName;
    MemoryFigures memory;
    std::string programFolder;  // ending with "/"
    std::string version;
    std::vector<std::string> driveLines;
};

// The whole log text, every line ended by CR LF: OS, RAM_TOTAL, RAM_USED,
// SWAP_TOTAL, SWAP_USED, CAIRNSTOW_PATH and CAIRNSTOW_VERSION as name=value
// lines (a line whose value is empty is left out), "DRIVES", then the drives.
std::string SystemLogText(const SystemFacts& facts);

// The drive lines of the machine: the drives of the mount table, in its order.
std::vector<std::string> MachineDriveLines();

// Gathers the machine's facts and replaces logFolder's "system.log" by
// them (a temporary file and a rename). A failed write is logged and the
// caller goes on.
void WriteSystemLog(const std::string& logFolder, const std::string& version);

}  // namespace Frame
