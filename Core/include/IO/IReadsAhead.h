// A file system that may open and read the files of a listing ahead, on a
// thread of its own, while its caller works on the entries before: a backup
// reads the files it lists one after another, and opening and reading each
// small file is much of its time. A file read ahead is handed to the stream
// that opens it for a plain read ("r") as the listed entry; what the thread
// could not read ahead is opened and read then, as always. A file system
// reached through the file-system handler answers this interface by a cast
// from its IFileSystem.
#pragma once

namespace Core {

class IReadsAhead {
public:
    // Which listed files may be read ahead.
    enum class Files {
        None,
        Changed,  // those whose archive attribute is set
        Every,
    };

    virtual ~IReadsAhead();

    // From the next listing on. None until asked for: a listing that is not
    // read from would read every file for nothing.
    virtual void ReadAhead(Files files) = 0;
};

}  // namespace Core
