// The folders that a restore found missing and that its own writes make,
// each with the names it put there. Until its writes are settled nothing
// else stands in such a folder, so a look at a name there is answered from
// here: the look would otherwise be a lookup of a missing name, which waits
// for the directory that the writers are linking new files into.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class MadeFolders {
public:
    // Whether path was put there, when its folder is one of them.
    std::optional<bool> Holds(std::string_view path) const;
    // path was found missing: its folder becomes one of them when it is
    // missing too.
    void FoundMissing(std::string_view path);
    // path (a file opened for writing, a folder) is named in its folder,
    // and that folder in its own, as far up as the folders are among them.
    void Made(std::string_view path);
    // path was removed, or never came.
    void Forget(std::string_view path);
    void Clear() {
        names_.clear();
        order_.clear();
    }

private:
    std::unordered_map<std::string, std::unordered_set<std::string>> names_;  // by folder
    // The folders in the order they were found: a restore writes one folder
    // after another, so only the latest are kept, and a look at a name in
    // an older one is a system call again.
    std::deque<std::string> order_;
};
