// The disc-writing service: answers every command file that appears in its
// command folder, one at a time, on the folder monitor's thread.
#pragma once

#include "CommandFile.h"

#include <atomic>
#include <string>

class MStorageFileSystem;

// The service's state for the command in hand.
struct APPLICATION_PARAMETERS {
    std::string result_file;
    CommandParams params;
};

class DiscService {
public:
    // commandFile: the command file's full path; the answers go to the
    // result file beside it.
    DiscService(std::string commandFile, MStorageFileSystem& storage);

    // For every event of the command file: reads it, executes it and writes
    // the answer. A file that cannot be opened, or that is not the user's own
    // word, gets no answer. Once "shutdown" is answered nothing more is.
    // A command file already executed is not executed again: an event of a
    // file that has just gone may find the client's next command in its
    // place, and that command's own event follows (a second "addfile" of one
    // archive would fail the burn).
    void OnCommandFile();

    // Whether "shutdown" has been answered; safe on any thread.
    bool ShutdownAnswered() const { return shutdown_; }

    const std::string& CommandFile() const { return command_file_; }
    const std::string& ResultFile() const { return app_.result_file; }

private:
    std::string command_file_;
    MStorageFileSystem& storage_;
    APPLICATION_PARAMETERS app_;
    CommandFileIdentity last_executed_;
    std::atomic<bool> shutdown_{false};
};
