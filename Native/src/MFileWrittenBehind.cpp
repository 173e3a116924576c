/*
 * Gathers a new file's bytes in memory, in an object shared with whoever hands it to the writers.
 * Reading, times, attributes, a real seek or outgrowing the limit go through Opened(), which opens
 * a real stream once and moves the gathered bytes into it. From then on that stream serves the
 * calls.
 */
#include "MFileWrittenBehind.h"

#include "Object/Exception.h"
#include "String/MString.h"

#include <cerrno>
#include <utility>

void WriteWhole(Core::IByteStream& stream, std::string_view bytes) {
    // A write may take only part: of 10 bytes with 4 taken, the next call offers the 6 from offset
    // 4.
    for (size_t done = 0; done < bytes.size();) {
        const int64_t written = stream.Write(bytes.data() + done, int64_t(bytes.size() - done));
        // A stream that takes nothing and raises nothing would loop for ever.
        if (written <= 0) Core::RaiseWithSystemText(55122799, "Write failed", EIO);
        done += size_t(written);
    }
}

MFileWrittenBehind::MFileWrittenBehind(std::shared_ptr<FileWriters::File> file, OpenNow openNow)
    : file_(std::move(file)), openNow_(std::move(openNow)) {}

Core::IFile& MFileWrittenBehind::Opened() {
    if (!opened_.IsValid()) {
        // Handed over, the file is the writers' now.
        if (file_->handedOver) Core::RaiseWithSystemText(56006984, "Write file closed", 0);
        opened_ = openNow_();
        // The gathered bytes go first, so whatever the caller does next finds the stream
        // positioned behind them.
        WriteWhole(*opened_, std::exchange(file_->bytes, std::string()));
    }
    return *opened_;
}

int64_t MFileWrittenBehind::Read(char* buffer, int64_t count) { return Opened().Read(buffer, count); }

int64_t MFileWrittenBehind::Write(const char* buffer, int64_t count) {
    if (file_->handedOver) Core::RaiseWithSystemText(56006984, "Write file closed", 0);
    // A total of exactly kLargestFile is still gathered; one byte more switches to the real
    // stream.
    if (opened_.IsValid() || file_->bytes.size() + size_t(count) > FileWriters::kLargestFile)
        return Opened().Write(buffer, count);
    file_->bytes.append(buffer, size_t(count));
    return count;
}

void MFileWrittenBehind::Close() {
    // Without a real stream nothing is written here; the bytes stay in file_.
    if (opened_.IsValid()) opened_->Close();
}

int64_t MFileWrittenBehind::Seek(int64_t offset, char origin) {
    // Where the bytes end already is no move.
    const int64_t end = int64_t(file_->bytes.size());
    // With 10 bytes gathered, offset 10 from 'b' or 0 from any other origin answers 10 without
    // opening a stream.
    if (!opened_.IsValid() && offset == (origin == 'b' ? end : 0)) return end;
    return Opened().Seek(offset, origin);
}

int64_t MFileWrittenBehind::GetPosition() {
    return opened_.IsValid() ? opened_->GetPosition() : int64_t(file_->bytes.size());
}

int64_t MFileWrittenBehind::GetSize() { return opened_.IsValid() ? opened_->GetSize() : int64_t(file_->bytes.size()); }

void MFileWrittenBehind::GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    Opened().GetTimes(creation, lastAccess, lastWrite);
}

void MFileWrittenBehind::SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    Opened().SetTimes(creation, lastAccess, lastWrite);
}

Core::MString MFileWrittenBehind::GetAttrib() { return Opened().GetAttrib(); }

void MFileWrittenBehind::SetAttrib(const Core::MString& letters) { Opened().SetAttrib(letters); }
