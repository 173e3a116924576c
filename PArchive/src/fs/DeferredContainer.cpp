/*
 * Forwards stream calls to a file that File() opens on first need; Read, Write and Seek open it,
 * Close and GetPosition do not.
 */
#include "fs/DeferredContainer.h"

DeferredContainer::DeferredContainer(Core::MReference<Core::IFileSystem> location, const Core::MPathString& path,
                                     std::function<Core::MString()> mode)
    : location_(std::move(location)), path_(path), mode_(std::move(mode)) {}

Core::IByteStream& DeferredContainer::File() {
    // If the open raises, file_ stays empty and the next call asks for the mode and tries again.
    if (!file_.IsValid()) file_ = location_->OpenStream(path_, mode_());
    return *file_;
}

Core::IByteStreamSeek& DeferredContainer::Seekable() {
    File();
    return *Core::MReference<Core::IByteStreamSeek>(file_);
}

int64_t DeferredContainer::Read(char* buffer, int64_t count) { return File().Read(buffer, count); }

int64_t DeferredContainer::Write(const char* buffer, int64_t count) { return File().Write(buffer, count); }

void DeferredContainer::Close() {
    // The handle is kept, so later calls do not open the file again.
    if (file_.IsValid()) file_->Close();
}

int64_t DeferredContainer::Seek(int64_t offset, char origin) { return Seekable().Seek(offset, origin); }

int64_t DeferredContainer::GetPosition() { return file_.IsValid() ? Seekable().GetPosition() : 0; }
