// The files a restore writes where none was, made on threads of their own:
// the restore's thread hands a file over whole once it was written to its
// end and goes on with the next one, while a writer makes the file without
// a name (FileReplacement.h), writes its bytes and names it. Nothing cut
// short ever stands under a name, and a confined root is reached as
// ConfinedPath reaches it, on the writer as on the restore's thread.
//
// A writer only ever takes the fast road. Whatever fails on it (no file
// without a name to be had there, a link in the way, a full disk, a name
// that cannot be linked) leaves the file unwritten and marked refused, with
// its bytes: its owner then writes it on its own thread the way it writes
// any other, so that every failure is raised and worded as it always is.
// Files are taken back in the order they were handed over.
#pragma once

#include "Thread/WorkerThreads.h"

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class FileWriters {
public:
    struct File : Core::WorkerThreads::Job {
        std::string path;
        std::string confinedRoot;  // empty: written anywhere
        mode_t mode = 0666;
        std::string openMode;  // the open's mode letters, for writing the file again
        std::string bytes;
        // Set once the file was handed over: its stream takes no more bytes.
        bool handedOver = false;
        // Set by the writer: the file was not made, and is its owner's to write.
        bool refused = false;
    };

    // A file of more bytes is written while its bytes come, not handed over.
    static constexpr size_t kLargestFile = size_t{256} << 10;

    // Starts writers threads (at least one).
    explicit FileWriters(int writers);
    // Lets every file handed over be written before the writers end.
    ~FileWriters();
    FileWriters(const FileWriters&) = delete;
    FileWriters& operator=(const FileWriters&) = delete;

    // Whether the files handed over and not taken back are as many, or
    // hold as many bytes, as may wait: the owner takes one back first.
    bool Full() const;
    // Queues file for a writer.
    void HandOver(std::unique_ptr<File> file);
    // The oldest file handed over and not taken back, once written; null
    // when none is left, or, without wait, while it is still being written.
    std::unique_ptr<File> TakeBack(bool wait);
    // Whether every file handed over was taken back.
    bool Idle() const { return files_.empty(); }
    // Whether a file handed over and not taken back goes to path.
    bool Holds(const std::string& path) const { return paths_.contains(path); }

private:
    Core::WorkerThreads writers_;
    std::deque<std::unique_ptr<File>> files_;
    std::unordered_map<std::string, int> paths_;  // how many of files_ go to each path
    size_t bytes_ = 0;
    size_t unwoken_ = 0;  // files queued since the writers were last woken
};
