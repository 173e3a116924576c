// Reading, copying and writing "cairnstow.ini".
#include "ObjectRegistry/SettingsFile.h"

#include "Object/Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Core {

namespace {

constexpr int kReadCode = 68474339;
constexpr int kDamagedCode = 33325857;

// A new settings file may hold secrets.
constexpr mode_t kNewFileMode = 0600;

// Closes a descriptor on every way out of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // 0, or the errno of a close that failed (a write the kernel could not complete).
    int Close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string Text(const MString& text) { return std::string(text.view()); }

// The whole content of fd; errno of a failed read in error.
std::string ReadAll(int fd, int& error) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return data;
        }
        if (n == 0) return data;
        data.append(buffer, static_cast<size_t>(n));
    }
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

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

// The folder of path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside path, under a name no one else uses, open for writing
// with mode; its name in temporary. -1 with errno set on failure.
int OpenTemporary(const std::string& path, mode_t mode, std::string& temporary) {
    temporary = FolderOf(path) + "/." + path.substr(path.rfind('/') + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

// Writes data to a new temporary file beside path, flushed; 0 or errno.
int WriteTemporary(const std::string& path, std::string_view data, mode_t mode, std::string& temporary) {
    Descriptor file(OpenTemporary(path, mode, temporary));
    if (file.Get() < 0) return errno;
    int error = WriteAll(file.Get(), data);
    if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

// Makes a rename or link in folder durable.
void SyncFolder(const std::string& path) {
    Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace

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

int SettingsFile::CopyDefaultIfMissing() const {
    if (Exists()) return 0;
    Descriptor source(::open(defaultPath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0) return errno;
    int error = 0;
    const std::string data = ReadAll(source.Get(), error);
    if (error != 0) return error;
    const std::string path = Text(path_);
    std::string temporary;
    if (const int writeError = WriteTemporary(path, data, kNewFileMode, temporary); writeError != 0) return writeError;
    // link never replaces: a file that appeared meanwhile stays.
    error = ::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST ? 0 : errno;
    ::unlink(temporary.c_str());
    if (error == 0) SyncFolder(path);
    return error;
}

std::vector<SettingsLine> SettingsFile::Read() const {
    const std::string path = Text(path_);
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, errno);
    if (!S_ISREG(info.st_mode)) Raise(kDamagedCode, "Damaged settings file " + path + ": not a regular file");
    int error = 0;
    const std::string data = ReadAll(file.Get(), error);
    if (error != 0) RaiseWithSystemText(kReadCode, "Unable to read settings file " + path, error);

    std::vector<SettingsLine> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string_view line(data.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            Raise(kDamagedCode, "Damaged settings file " + path + ": line " + std::to_string(lines.size() + 1) +
                                    " holds a zero byte");
        lines.push_back(ParseLine(line));
        start = end + 1;
    }
    return lines;
}

int SettingsFile::Write(const std::vector<SettingsLine>& lines) const noexcept {
    try {
        const std::string path = Text(path_);
        struct stat info {};
        const mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : kNewFileMode;
        std::string temporary;
        if (const int error = WriteTemporary(path, Format(lines), mode, temporary); error != 0) return error;
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            return error;
        }
        SyncFolder(path);
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

}  // namespace Core
