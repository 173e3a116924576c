// Reading the command file "action.in" into its parameters.
//
// Lines of a key, "=" and a value. Carriage returns are dropped, a Ctrl-Z
// (byte 26) ends the text, a line ends at a line feed or after 1024
// characters (a longer one is taken as several). Empty lines and lines
// without "=" are skipped; the key is the text before the first "=",
// lower-cased (ASCII); the value is everything after it, blanks included.
// The first occurrence of a key counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using CommandParams = std::map<std::string, std::string>;

// What tells one written command file from the next: a client replaces the
// file for every command, so a new command is a new file or a changed one.
struct CommandFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds
    int64_t size = -1;
    bool operator==(const CommandFileIdentity&) const = default;
};

CommandParams ParseCommandText(std::string_view text);

struct CommandFileRead {
    enum Outcome {
        Read,     // params hold the command
        Failed,   // the file could not be opened (error: the errno)
        Refused,  // the file is not this user's, or others may write it
    };
    Outcome outcome = Failed;
    int error = 0;
    CommandParams params;
    CommandFileIdentity identity;  // of the file read
};

// Opens the file without following a link and reads it; only a regular file
// of the process's own user that neither group nor others may write is read.
// A read that fails midway keeps the pairs read so far.
CommandFileRead ReadCommandFile(const std::string& path);

// Whether folder is a folder of the process's own user that neither group nor
// others may write: only then is a command file in it the user's own word.
bool IsPrivateFolder(const std::string& folder);
