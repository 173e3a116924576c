// A file system that may write a new file after its stream was closed and
// put in place (kPutInPlaceCommand), while its caller goes on: a restore
// writes many small files, and making, writing and naming each of them is
// most of its time. The caller learns of a file that could not be written
// from TakeWriteFailures, in the order the files were put in place, and
// every failure is the text that writing the file at once would have raised.
// A file system reached through the file-system handler answers this
// interface by a cast from its IFileSystem.
#pragma once

#include "String/MString.h"

#include <string>
#include <vector>

namespace Core {

class IWritesBehind {
public:
    struct Failure {
        MString path;
        std::string message;
    };

    virtual ~IWritesBehind();

    // From now on the new files of keeping opens (IO/OpenMode.h) may be
    // written behind. Off until asked for: a backup's plain copy tells a
    // file backed up only once it was written.
    virtual void WriteBehind() = 0;
    // The failures of files written behind that were not taken yet, oldest
    // first: with wait, once every file put in place was written; without
    // it, of the files written so far up to the first still being written.
    virtual std::vector<Failure> TakeWriteFailures(bool wait) = 0;
};

}  // namespace Core
