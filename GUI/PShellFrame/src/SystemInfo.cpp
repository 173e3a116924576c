/*
 * Gathers facts about the machine and writes them as one text file. WriteSystemLog drives the
 * rest: it fills a SystemFacts from the os-release files, /proc/meminfo and the mount table, has
 * SystemLogText format it, and replaces the log in one step. Parsing and formatting work on texts
 * passed in, apart from the functions that touch the system. A source that cannot be read leaves
 * its field empty or zero and the log is still written. The only state kept between calls is the
 * cached system name, guarded by a mutex.
 */
#include "SystemInfo.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <mutex>

namespace Frame {

namespace {

using Core::Platform::DriveKind;

// The views point into text, which must outlive them. "a\r\nb\n" gives "a" and "b": the final line
// feed adds no empty line, but blank lines in between are kept.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Needed to end the loop: npos + 1 wraps to 0, so the next step would remove nothing and
        // the last line would repeat for ever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// An os-release value: quoted with " or ', with backslash escapes inside.
std::string Unquote(std::string_view value) {
    // The size test keeps a lone quote character from counting as both opening and closing quote.
    // Text without a matching pair is returned as it stands, backslashes included.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
        std::string plain;
        for (size_t i = 0; i < value.size(); ++i) {
            // Skips the backslash and keeps the character after it, so a\"b becomes a"b. A
            // backslash at the very end has nothing to escape and is kept.
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            plain += value[i];
        }
        return plain;
    }
    return std::string(value);
}

// A failed open and a failed read both give false; the callers then go on without that file.
bool ReadTextFile(const std::string& path, std::string& text) {
    Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file.IsOpen() && Core::Platform::ReadAll(file.Get(), text) == 0;
}

std::optional<DriveSize> StatvfsSize(const std::string& mountPoint) {
    struct statvfs info {};
    if (::statvfs(mountPoint.c_str(), &info) != 0) return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0. The counts are
    // widened to 64 bits before multiplying, so large disks do not overflow a narrower type. Free
    // space is f_bavail, what an unprivileged user may still fill, which can be less than the
    // unused blocks.
    const auto unit = static_cast<int64_t>(info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
    return DriveSize{static_cast<int64_t>(info.f_bavail) * unit, static_cast<int64_t>(info.f_blocks) * unit};
}

}  // namespace

// Splits at the first "=", so a value may contain more of them. When a key is repeated the last
// line wins, and an empty PRETTY_NAME falls back to NAME as a missing one does.
std::string OsNameFromRelease(std::string_view osRelease) {
    std::string pretty;
    std::string name;
    for (std::string_view line : Lines(osRelease)) {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        if (key == "PRETTY_NAME") pretty = Unquote(line.substr(equals + 1));
        if (key == "NAME") name = Unquote(line.substr(equals + 1));
    }
    return pretty.empty() ? name : pretty;
}

// The lock is held during the file reads, so threads calling at once do not read in parallel. An
// empty result is not remembered: the next call tries both files again.
std::string GetWindowsVersionName() {
    static std::mutex mutex;
    static std::string cached;
    std::lock_guard<std::mutex> lock(mutex);
    if (!cached.empty()) return cached;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string text;
        if (ReadTextFile(path, text)) {
            cached = OsNameFromRelease(text);
            if (!cached.empty()) break;
        }
    }
    return cached;
}

// "MemTotal:  16384 kB" becomes 16384 * 1024 = 16777216 bytes. Lines with other keys are parsed
// too but their value is dropped.
MemoryFigures MemoryFromMeminfo(std::string_view meminfo) {
    MemoryFigures figures;
    for (std::string_view line : Lines(meminfo)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view rest = line.substr(colon + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        uint64_t value = 0;
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            // Tested before the multiplication: a value that passes can take ten times itself plus
            // a digit of up to 9 without wrapping.
            if (value > (UINT64_MAX - 9) / 10) break;  // beyond any real memory: left as read so far
            value = value * 10 + static_cast<uint64_t>(rest[digits] - '0');
            ++digits;
        }
        // Only a figure followed by "kB" is scaled; one without the unit is kept as it is. A
        // product too large for 64 bits becomes UINT64_MAX.
        if (rest.substr(digits).find("kB") != std::string_view::npos) value = value > UINT64_MAX / 1024 ? UINT64_MAX : value * 1024;
        if (key == "MemTotal") figures.ramTotal = value;
        else if (key == "MemAvailable") figures.ramAvailable = value;
        else if (key == "SwapTotal") figures.swapTotal = value;
        else if (key == "SwapFree") figures.swapFree = value;
    }
    return figures;
}

// For total 1000 and available 250 the step is 10, the share 25 and the result 75. Since total /
// 100 rounds down, the share can pass 100 even when available is below total; the test then
// answers 0 instead of letting the unsigned subtraction wrap.
uint64_t UsagePercent(uint64_t total, uint64_t available) {
    if (total < 100) return 0;
    const uint64_t share = available / (total / 100);
    return share >= 100 ? 0 : 100 - share;
}

std::string DriveLine(const Core::Platform::MountEntry& mount, DriveKind kind, const DriveSizeQuery& size) {
    std::string line = "\t" + mount.mountPoint + "\t" + Core::Platform::DefaultLabel(kind) + "\t";
    // Returns before size is called. The extra tab stands for the empty type column, so these
    // lines have the same leading columns as those of local disks.
    if (kind != DriveKind::Fixed) return line + "\t";
    line += mount.type + "\t";
    // A total of 0 counts as unknown, and the line then ends after the type. A full disk, with
    // free 0, still gets both figures.
    if (const std::optional<DriveSize> known = size(mount.mountPoint); known && known->total > 0)
        line += std::to_string(known->free) + "\t" + std::to_string(known->total);
    return line;
}

std::string SystemLogText(const SystemFacts& facts) {
    std::string text;
    // Numbers are never empty text, so a figure of 0 is written. The OS line always appears too,
    // because its value starts with "Linux " even when no name was found.
    const auto add = [&text](const char* name, const std::string& value) {
        if (!value.empty()) text += std::string(name) + "=" + value + "\r\n";
    };
    add("OS", "Linux " + facts.systemName);
    add("RAM_TOTAL", std::to_string(facts.memory.ramTotal));
    add("RAM_USED", std::to_string(UsagePercent(facts.memory.ramTotal, facts.memory.ramAvailable)));
    add("SWAP_TOTAL", std::to_string(facts.memory.swapTotal));
    add("SWAP_USED", std::to_string(UsagePercent(facts.memory.swapTotal, facts.memory.swapFree)));
    add("CAIRNSTOW_PATH", facts.programFolder);
    add("CAIRNSTOW_VERSION", facts.version);
    text += "DRIVES\r\n";
    for (const std::string& line : facts.driveLines) text += line + "\r\n";
    return text;
}

std::vector<std::string> MachineDriveLines() {
    std::vector<std::string> lines;
    for (const Core::Platform::MountEntry& mount : Core::Platform::ReadMountTable()) {
        if (!Core::Platform::IsDrive(mount)) continue;
        lines.push_back(DriveLine(mount, Core::Platform::KindOf(mount), StatvfsSize));
    }
    return lines;
}

void WriteSystemLog(const std::string& logFolder, const std::string& version) {
    SystemFacts facts;
    facts.systemName = GetWindowsVersionName();
    std::string meminfo;
    if (ReadTextFile("/proc/meminfo", meminfo)) facts.memory = MemoryFromMeminfo(meminfo);
    facts.programFolder = Core::GetAppPath();
    facts.version = version;
    facts.driveLines = MachineDriveLines();
    // Adds the slash only where it is missing: "/var/log" and "/var/log/" give the same path. An
    // empty folder gives the bare name, relative to the working directory.
    const std::string path = logFolder.empty() || logFolder.back() == '/' ? logFolder + "system.log"
                                                                           : logFolder + "/system.log";
    if (const int error = Core::Platform::ReplaceFile(path, SystemLogText(facts), 0644); error != 0)
        Core::LogError(91087325, "Unable to write " + path, error);
}

}  // namespace Frame
