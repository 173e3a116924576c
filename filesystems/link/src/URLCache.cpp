#include "URLCache.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kUntrustedCacheCode = 71403652;
constexpr int kCacheWriteCode = 71403653;
constexpr char kLastUser[] = "last_user";

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string LoginName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr && user->pw_name != nullptr ? user->pw_name : std::to_string(::geteuid());
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Whether a system-account process may believe the file: who wrote it.
bool Trusted(const struct stat& info, const std::string& lastUser) {
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    if (info.st_uid == 0) return true;
    const passwd* user = lastUser.empty() ? nullptr : ::getpwnam(lastUser.c_str());
    return user != nullptr && user->pw_uid == info.st_uid;
}

}  // namespace

bool IsSystemAccount() { return ::geteuid() == 0; }

URLCache::~URLCache() { Save(); }

void URLCache::Load(const std::string& path) {
    path_ = path;
    loaded_ = true;
    if (path_.empty()) return;
    Core::Platform::FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.IsOpen()) return;  // no cache yet
    struct stat info {};
    std::string text;
    if (::fstat(file.Get(), &info) != 0 || Core::Platform::ReadAll(file.Get(), text) != 0) return;
    lines_ = LinesOf(text);
    loadedText_ = Text();
    if (IsSystemAccount() && !Trusted(info, Get(kLastUser))) {
        Core::LogError(kUntrustedCacheCode, "Link cache not trusted, ignored: " + path_);
        lines_.clear();
        refused_ = true;
    }
}

std::string URLCache::Resolve(const std::string& url, const std::string& key) {
    Set(kLastUser, LoginName());
    // Root has folders of its own (its home, its XDG folders), which its
    // evaluation names; only a place that names nothing for root takes what
    // an ordinary user's run stored.
    if (IsSystemAccount()) return url.empty() ? Get(key) : url;
    Set(key, url);
    return url;
}

void URLCache::Save() {
    if (!loaded_ || refused_ || path_.empty()) return;
    const std::string text = Text();
    if (text == loadedText_) return;
    if (const int error = Core::Platform::ReplaceFile(path_, text, 0600, Core::Platform::ModeOnReplace::Given);
        error != 0) {
        Core::LogError(kCacheWriteCode, "Unable to write the link cache " + path_, error);
        return;
    }
    loadedText_ = text;
}

std::optional<size_t> URLCache::Find(const std::string& name) const {
    const std::string wanted = Lower(name);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (Lower(lines_[i].substr(0, lines_[i].find('='))) == wanted) return i;
    return std::nullopt;
}

std::string URLCache::Get(const std::string& name) const {
    const std::optional<size_t> line = Find(name);
    if (!line) return "";
    const size_t equals = lines_[*line].find('=');
    return equals == std::string::npos ? "" : lines_[*line].substr(equals + 1);
}

void URLCache::Set(const std::string& name, const std::string& value) {
    const std::optional<size_t> line = Find(name);
    if (value.empty()) {
        if (line) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    } else if (line) {
        lines_[*line] = lines_[*line].substr(0, lines_[*line].find('=')) + "=" + value;
    } else {
        lines_.push_back(name + "=" + value);
    }
}

std::string URLCache::Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
}
