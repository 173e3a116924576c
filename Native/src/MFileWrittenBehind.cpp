#include "MFileWrittenBehind.h"

#include "Object/Exception.h"
#include "String/MString.h"

#include <utility>

MFileWrittenBehind::MFileWrittenBehind(std::shared_ptr<FileWriters::File> file, OpenNow openNow)
    : file_(std::move(file)), openNow_(std::move(openNow)) {}

Core::IFile& MFileWrittenBehind::Opened() {
    if (!opened_.IsValid()) {
        opened_ = openNow_();
        const std::string gathered = std::exchange(file_->bytes, std::string());
        for (size_t done = 0; done < gathered.size();)
            done += size_t(opened_->Write(gathered.data() + done, int64_t(gathered.size() - done)));
    }
    return *opened_;
}

int64_t MFileWrittenBehind::Read(char* buffer, int64_t count) { return Opened().Read(buffer, count); }

int64_t MFileWrittenBehind::Write(const char* buffer, int64_t count) {
    if (file_->handedOver) Core::RaiseWithSystemText(56006984, "Write file closed", 0);
    if (opened_.IsValid() || file_->bytes.size() + size_t(count) > FileWriters::kLargestFile)
        return Opened().Write(buffer, count);
    file_->bytes.append(buffer, size_t(count));
    return count;
}

void MFileWrittenBehind::Close() {
    if (opened_.IsValid()) opened_->Close();
}

int64_t MFileWrittenBehind::Seek(int64_t offset, char origin) {
    // Where the bytes end already is no move.
    const int64_t end = int64_t(file_->bytes.size());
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
