// One seekable file stored as a row of numbered part files: the path itself,
// then the path with ".002", ".003" … ".999".
//
// Reads, writes and seeks run over the whole row as one byte sequence; every
// origin of Seek counts over the whole span, so a record at the end may
// straddle two parts. Appending never divides a write: when it would carry
// the last part beyond the part size, it goes whole into a new part. A write
// over bytes already stored (after a seek back) changes them in place, part
// by part, and never cuts a later part short. Opening joins the parts that
// exist in number order; a missing number between two parts is logged.
// Each part is an MFileNative; one stream serves one thread at a time.
#pragma once

#include "MFileNative.h"

#include "IO/IFile.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>
#include <vector>

class MFileSpan : public Core::IFile {
public:
    // The highest part number; the reader looks as far as the writer goes.
    static constexpr int kLastPartNumber = 999;

    // Opens the parts of path with mode. A main mode with "c" first deletes
    // every part but the first, so a new stream leaves no stale parts. Part 1
    // is always opened, any other part when its file exists; a part that does
    // not open fails on its first read or write.
    MFileSpan(const Core::MPathString& path, const Core::MString& mode, int64_t partSize);
    ~MFileSpan() override;

    // The file name of part number (1 is path itself).
    static Core::MString PartName(const Core::MString& path, int number);
    // Removes the parts after the first of path (path.002 on), so that a new
    // file of that name is never joined with an old one's parts. Links are
    // removed themselves, never followed.
    static void RemoveLaterParts(const Core::MString& path);
    // The numbers from 2 on whose part names lie in the folder of path, in
    // order: one listing of the folder instead of a look-up of every name.
    static std::vector<int> LaterPartNumbers(const Core::MString& path);

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override;
    int64_t GetSize() override;
    // Times and attributes are those of part 1.
    void GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    void SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    Core::MString GetAttrib() override;
    void SetAttrib(const Core::MString& letters) override;

    // The number of parts that the span holds now.
    int PartCount() const { return static_cast<int>(parts_.size()); }

private:
    struct PartFile {
        int number;
        int64_t start;         // offset of the part's first byte in the span
        int64_t size;          // bytes the part holds
        int64_t filePosition;  // where the part's stream stands; -1 unknown
        Core::MReference<MFileNative> file;
    };

    int64_t Total() const { return parts_.back().start + parts_.back().size; }
    // The part that holds the byte at position; the last part from its end on.
    PartFile& PartAt(int64_t position);
    // Puts the part's stream at offset.
    void MoveTo(PartFile& part, int64_t offset);
    // Opens the next part number behind the last part.
    void AppendPart();

    std::vector<PartFile> parts_;
    int64_t position_ = 0;
    int64_t partSize_;
    Core::MString mode_;
    Core::MPathString path_;
};
