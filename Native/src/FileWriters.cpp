#include "FileWriters.h"

#include "FileReplacement.h"

#include "Platform/FileIO.h"

namespace {

// What may wait for the writers: a few large files' worth of memory, which a
// restore holds beside the blocks it decodes ahead, and enough small files
// that the writers never run dry while the restore reads on.
constexpr size_t kMostBytes = size_t{8} << 20;
constexpr size_t kMostFiles = 4096;
// The writers are woken once this many files wait for them, or when their
// owner waits for one: a writer woken for each small file would cost the
// restore's thread a system call a file.
constexpr size_t kWakeEvery = 32;

void WriteFile(FileWriters::File& file) {
    const Core::Platform::FileDescriptor made(OpenUnnamedReplacement(file.path, file.mode, file.confinedRoot));
    file.refused = !made.IsOpen() || Core::Platform::WriteAll(made.Get(), file.bytes) != 0 ||
                   !PutUnnamedInPlace(made.Get(), file.path, file.confinedRoot);
}

}  // namespace

FileWriters::FileWriters(int writers)
    : writers_(writers, [] {
          return Core::WorkerThreads::Work([](Core::WorkerThreads::Job& job) { WriteFile(static_cast<File&>(job)); });
      }) {}

FileWriters::~FileWriters() {
    writers_.Wake();
    for (const std::unique_ptr<File>& file : files_) writers_.Wait(*file);
}

bool FileWriters::Full() const { return files_.size() >= kMostFiles || bytes_ >= kMostBytes; }

void FileWriters::HandOver(std::unique_ptr<File> file) {
    bytes_ += file->bytes.size();
    paths_[file->path] += 1;
    files_.push_back(std::move(file));
    writers_.Queue(*files_.back());
    if (++unwoken_ >= kWakeEvery) {
        unwoken_ = 0;
        writers_.Wake();
    }
}

std::unique_ptr<FileWriters::File> FileWriters::TakeBack(bool wait) {
    if (files_.empty() || (!wait && !Core::WorkerThreads::IsDone(*files_.front()))) return nullptr;
    if (wait && unwoken_ > 0 && !Core::WorkerThreads::IsDone(*files_.front())) {
        unwoken_ = 0;
        writers_.Wake();
    }
    writers_.Wait(*files_.front());
    std::unique_ptr<File> file = std::move(files_.front());
    files_.pop_front();
    bytes_ -= file->bytes.size();
    if (const auto counted = paths_.find(file->path); --counted->second == 0) paths_.erase(counted);
    return file;
}
