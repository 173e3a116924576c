// Reading, copying and writing "cairnstow.ini".
#include "ObjectRegistry/SettingsFile.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace Core {

namespace {

// Raised when the file cannot be opened, examined or read; the code below is for a file that opens
// but whose kind or content is refused.
constexpr int kReadCode = 68474339;
constexpr int kDamagedCode = 33325857;

// A new settings file may hold secrets.
constexpr mode_t kNewFileMode = 0600;

// The lock file beside the settings file.
constexpr char kLockSuffix[] = ".lock";

std::string Text(const MString& text) { return std::string(text.view()); }

// Splits at the first "=" and trims nothing: "a=b=c" gives key "a" and value "b=c". A line without
// "=" becomes an entry with an empty key and hasValue false, which Format writes as a blank line.
SettingsLine ParseLine(std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return SettingsLine{MString(""), MString(""), false};
    return SettingsLine{MString(line.substr(0, equals)), MString(line.substr(equals + 1)), true};
}

std::string Format(const std::vector<SettingsLine>& lines) {
    std::string text;
    for (const SettingsLine& line : lines) {
        text += line.key.view();
        if (line.hasValue) {
            text += '=';
            text += line.value.view();
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

// Compares without regard to case and answers the first match, or -1. LoadSettings looks up each
// line's key through this, so of "Dir=a" and "dir=b" both names get "a". Entries without a value
// are skipped, or blank lines would match an empty key.
int FindSetting(const std::vector<SettingsLine>& lines, const MString& key) {
    const MString wanted = key.LowerCase();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].hasValue && lines[i].key.LowerCase() == wanted) return static_cast<int>(i);
    return -1;
}

SettingsFile::SettingsFile(const MPathString& path, const MPathString& defaultPath)
    : path_(path), defaultPath_(defaultPath) {}

bool SettingsFile::Exists() const {
    struct stat info {};
    return path_.Length() > 0 && ::stat(path_.c_str(), &info) == 0;
}

// Answers 0 when a file is there already. CreateFileOnce also answers 0 if another process makes
// the file after the check here, and leaves that file as it is.
int SettingsFile::CopyDefaultIfMissing() const {
    if (Exists()) return 0;
    Platform::FileDescriptor source(::open(defaultPath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) return errno;
    std::string data;
    if (const int error = Platform::ReadAll(source.Get(), data); error != 0) return error;
    return Platform::CreateFileOnce(Text(path_), data, kNewFileMode);
}

std::vector<SettingsLine> SettingsFile::Read() const {
    const std::string path = Text(path_);
    Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, errno);
    // A folder can be opened read-only too, so the kind is checked before any reading.
    if (!S_ISREG(info.st_mode)) Raise(kDamagedCode, "Damaged settings file " + path + ": not a regular file");
    std::string data;
    if (const int error = Platform::ReadAll(file.Get(), data); error != 0)
        RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, error);

    std::vector<SettingsLine> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        // The last line may lack its newline; it then runs to the end of the data.
        if (end == std::string::npos) end = data.size();
        std::string_view line(data.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Each earlier line added exactly one entry, so the size plus one is this line's number,
        // counted from 1.
        if (line.find('\0') != std::string_view::npos)
            Raise(kDamagedCode, "Damaged settings file " + path + ": line " + std::to_string(lines.size() + 1) +
                                    " holds a zero byte");
        lines.push_back(ParseLine(line));
        start = end + 1;
    }
    return lines;
}

// A damaged or unreadable file counts as absent too. SavedForm then takes every value from the
// registry, not just the ones this process changed.
std::optional<std::vector<SettingsLine>> SettingsFile::ReadIfThere() const {
    try {
        return Read();
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// The lock lasts while held stays open. It is taken on a file of its own because Write renames a
// new file over the settings file, and a lock on the old one would not stop a process that opens
// the new one.
int SettingsFile::Lock(Platform::FileDescriptor& held) const noexcept {
    try {
        return Platform::LockFileBeside(Text(path_) + kLockSuffix, kNewFileMode, held);
    } catch (...) {  // only a failed allocation can raise here
        return ENOMEM;
    }
}

int SettingsFile::Write(const std::vector<SettingsLine>& lines) const noexcept {
    try {
        return Platform::ReplaceFile(Text(path_), Format(lines), kNewFileMode);
    } catch (...) {  // only a failed allocation can raise here
        return ENOMEM;
    }
}

}  // namespace Core
