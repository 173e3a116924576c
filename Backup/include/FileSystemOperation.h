// The per-file operation of a job: moves one entry's content from a source
// stream to a target stream (MFileSystemOperationCopy, backup and restore)
// or compares the two (MFileSystemOperationCompare, verify), one block of at
// most 64 KiB per Step. One object serves the whole job; its buffers live in
// it, so no block or file allocates.
//
// For each entry: SetMode (optional), GetSourceMode and GetTargetMode (the
// iterator opens the streams in those modes), SetStreams, KeepOldTarget
// (optional), Skip (optional, the continued file of a split backup), Step
// until it answers 0 (both streams are then closed, still held),
// ResetArchiveBit (optional). The operation opens nothing itself; it takes
// no lock and serves the job's thread.
#pragma once

#include "IO/IByteStream.h"
#include "IO/IFileSystem.h"
#include "IO/IWritesBehind.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class IFileSystemOperation : public Core::IObject {
public:
    using Stream = Core::MReference<Core::IByteStream>;

    static constexpr int64_t kBlockSize = 65536;

    // The open mode of the source: "r".
    virtual Core::MString GetSourceMode() = 0;
    // The open mode of the target ("cwo", "wa" or "r").
    virtual Core::MString GetTargetMode() = 0;
    // One block; answers the bytes read from the source, 0 at its end (the
    // streams are then closed), a negative count for a failed read.
    virtual int Step() = 0;
    // A new operation of the same class with the same stream handles and
    // path texts and the default target mode.
    virtual Core::MReference<IFileSystemOperation> Clone() = 0;

    ~IFileSystemOperation() override;

    // Closes the source stream held so far and drops a replacement not put
    // in place, then holds the four values (the target stream before is
    // released, not closed).
    void SetStreams(Stream source, Stream target, const Core::MString& sourcePath, const Core::MString& targetPath);
    // The target stream writes the replacement of the file at the target
    // path of fileSystem (opened with a keeping mode, IO/OpenMode.h): when
    // the source has come to its end, Step closes the streams and puts the
    // new file in the old one's place; until then the old file stays.
    void KeepOldTarget(Core::MReference<Core::IFileSystem> fileSystem);
    // Drops the replacement not yet put in place, leaving the old file as it
    // was; false when there is none.
    bool DiscardReplacement();
    // When set, a copy that comes to its end gives the target file the
    // source file's last-write time (both stored files), so that a later
    // backup can tell the copy from a changed source (MReplaceChanged.h).
    void CarrySourceTime(bool carry) { carrySourceTime_ = carry; }
    // The target open mode; "" restores the class's default.
    void SetMode(const Core::MString& mode) { targetMode = mode; }
    Core::MString GetSourcePath() const { return sourcePath; }
    Core::MString GetTargetPath() const { return targetPath; }
    // Advances the source by count bytes: a seek from the beginning on a
    // file, else reading and dropping. Answers the seek's result, or the
    // count of the last read (1 for a count of 0 or less, 0 when the source
    // ended early).
    int64_t Skip(int64_t count);
    // Clears the source file's archive attribute ("a"); nothing for a stream
    // that is no file. Where the mark cannot be written (the user's own
    // read-only file, a file of another user, a file system without user
    // attributes or mounted read-only) the file simply stays marked for the
    // next run: that is no failure. Any other failure reads "reset archive
    // bit failed..." in place of "set attributes failed...".
    void ResetArchiveBit();
    // Closes the source, then the target, each when held; the handles stay.
    void CloseStreams();
    // The failures of the files put in place on file systems that write
    // them behind (IO/IWritesBehind.h), oldest first; with wait, once every
    // file put in place was written.
    std::vector<Core::IWritesBehind::Failure> TakeWriteFailures(bool wait);

protected:
    IFileSystemOperation() : sourcePath(""), targetPath(""), targetMode("") {}
    // A new T sharing this one's streams and paths, with the default mode.
    template <class T>
    Core::MReference<IFileSystemOperation> CloneAs() {
        auto* copy = new T;
        Core::MReference<IFileSystemOperation> handle(copy);
        copy->source = source;
        copy->target = target;
        copy->sourcePath = sourcePath;
        copy->targetPath = targetPath;
        return handle;
    }

    // Failures that leave Step carry this function code.
    static constexpr int kStepCode = 78613236;

    // Closes the streams at the source's end (the target first given the
    // source's last-write time when CarrySourceTime is set), and puts a
    // replacement in its place; raises "Unable to replace: " and the target path when it cannot.
    void FinishEntry();

    Stream source;
    Stream target;
    Core::MString sourcePath;
    Core::MString targetPath;
    Core::MString targetMode;
    Core::MReference<Core::IFileSystem> replacedIn;  // where a replacement awaits its place
    bool carrySourceTime_ = false;

private:
    // The file systems that replacements were put in place on and that may
    // write them behind, with their own handles so that they stay.
    std::vector<std::pair<Core::MReference<Core::IFileSystem>, Core::IWritesBehind*>> writingBehind_;
};

using FileSystemOperationRef = Core::MReference<IFileSystemOperation>;

class MFileSystemOperationCopy : public IFileSystemOperation {
public:
    Core::MString GetSourceMode() override;
    // The target mode set, or "cwo".
    Core::MString GetTargetMode() override;
    // Reads a block and writes all of it. A write that takes no bytes raises
    // "46228652,Unable to write to target: <target path>".
    int Step() override;
    Core::MReference<IFileSystemOperation> Clone() override;

private:
    std::array<char, kBlockSize> buffer_;
};

class MFileSystemOperationCompare : public IFileSystemOperation {
public:
    Core::MString GetSourceMode() override;
    // Always "r".
    Core::MString GetTargetMode() override;
    // Reads a block of the source and as many bytes of the target (waiting
    // 1 ms between short reads, at most 1000 times); raises "Different Size:
    // <source path>" (40842659) when the target is shorter, or when it still
    // holds a byte at the source's end, and "Different Data: <source path>"
    // (69399290) when the bytes differ.
    int Step() override;
    Core::MReference<IFileSystemOperation> Clone() override;

private:
    std::array<char, kBlockSize> sourceBuffer_;
    std::array<char, kBlockSize> targetBuffer_;
};
