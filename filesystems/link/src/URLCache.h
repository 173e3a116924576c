// The URL cache "link_cache.dat": per catalogue entry (keyed by its path in
// the catalogue, "/root/..."), the URL it resolved to for the last ordinary
// user, and under "last_user" that user's name. A process of the system
// account (effective uid 0) resolves links to its own folders as any user
// does; where its evaluation gives no URL it takes the one the cache holds,
// and it stores none of its own.
//
// Format: lines "name=value" ended by CR LF; names compare ignoring ASCII
// case. The file is read once, when the first link file system is made, and
// written back (mode 0600, through a temporary file and rename) when the
// library is unloaded or the process ends, only when its content changed.
//
// A uid-0 process trusts the file only when it is a regular file that
// belongs to root or to the user its "last_user" names and that neither group
// nor others may write; otherwise it logs that and works with an empty cache,
// which it never writes back.
//
// Not synchronised: callers hold the link library's catalogue lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

class URLCache {
public:
    URLCache() = default;
    // Writes the cache back when it changed.
    ~URLCache();
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    // Reads the cache at path (empty: the cache lives in memory only).
    void Load(const std::string& path);
    bool Loaded() const { return loaded_; }

    // The URL to use for the entry at key, whose catalogue evaluation gave
    // url: url itself, remembered under key, for an ordinary user; for the
    // system account url itself, or the cached URL (empty when none) when url
    // is empty. Both record the caller under "last_user".
    std::string Resolve(const std::string& url, const std::string& key);

    // Writes the cache when it changed and may be written.
    void Save();

    // The value under name; empty when there is none.
    std::string Get(const std::string& name) const;
    // Sets the value under name; an empty value removes the line.
    void Set(const std::string& name, const std::string& value);

private:
    std::optional<size_t> Find(const std::string& name) const;
    std::string Text() const;

    std::string path_;
    std::vector<std::string> lines_;
    std::string loadedText_;
    bool loaded_ = false;
    bool refused_ = false;  // an untrusted file: never written over
};

// Whether this process runs as the system account.
bool IsSystemAccount();
