/*
 * Remembers, per folder kept, the names put there, in a map, beside a queue that gives the order
 * of eviction; the two must change together. FoundMissing adds a folder, Made and Forget edit its
 * names, and Holds answers from them. Paths are compared as text, so two spellings of one folder
 * are two entries.
 */
#include "MadeFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kMostFolders = 64;

// The folder and the name of path; no folder for a bare name.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // "/a/b" gives "/a" and "b", "/a" gives "/" and "a"; "a/" gives an empty name, which Holds,
    // FoundMissing and Made turn away.
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::optional<bool> MadeFolders::Holds(std::string_view path) const {
    const auto [folder, name] = Split(path);
    const auto found = names_.find(std::string(folder));
    if (found == names_.end() || name.empty()) return std::nullopt;
    return found->second.contains(std::string(name));
}

void MadeFolders::FoundMissing(std::string_view path) {
    const auto [folder, name] = Split(path);
    if (folder.empty() || name.empty() || names_.contains(std::string(folder))) return;
    const std::string missing(folder);
    struct stat state {};
    // Another failure, such as EACCES, does not prove the folder absent.
    if (::lstat(missing.c_str(), &state) != 0 && errno == ENOENT) {
        if (order_.size() >= kMostFolders) {
            names_.erase(order_.front());
            order_.pop_front();
        }
        names_.emplace(missing, std::unordered_set<std::string>());
        order_.push_back(missing);
    }
}

void MadeFolders::Made(std::string_view path) {
    for (auto [folder, name] = Split(path); !folder.empty() && !name.empty(); std::tie(folder, name) = Split(folder)) {
        const auto found = names_.find(std::string(folder));
        // With "/a" and "/a/b" kept, "/a/b/c" puts "c" in "/a/b", then "b" in "/a".
        if (found == names_.end() || !found->second.emplace(name).second) return;
    }
}

void MadeFolders::Forget(std::string_view path) {
    const auto [folder, name] = Split(path);
    if (const auto found = names_.find(std::string(folder)); found != names_.end()) found->second.erase(std::string(name));
}
