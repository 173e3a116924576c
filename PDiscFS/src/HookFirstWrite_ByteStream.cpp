#include "HookFirstWrite_ByteStream.h"

#include "DiscShared.h"
#include "MBackgroundCopyErase.h"
#include "Thread/MThread.h"

HookFirstWrite_ByteStream::HookFirstWrite_ByteStream(Core::MReference<Core::IByteStream> inner) : inner_(std::move(inner)) {}

HookFirstWrite_ByteStream::~HookFirstWrite_ByteStream() = default;

int64_t HookFirstWrite_ByteStream::Read(char* buffer, int64_t count) { return inner_->Read(buffer, count); }

int64_t HookFirstWrite_ByteStream::Write(const char* buffer, int64_t count) {
    if (firstWrite_ != 0) {
        firstWrite_ = 0;
        DiscShared& shared = Shared();
        if (shared.copyBeforeWrite || shared.deferredErase) {
            // An erase that was asked for never copies.
            if (shared.deferredErase) shared.copyBeforeWrite = false;
            StartBackgroundCopyErase();
            shared.deferredErase = false;
        } else {
            WriteDiscLog("First write on stream. Not starting background erase.");
        }
    }
    return inner_->Write(buffer, count);
}

void HookFirstWrite_ByteStream::Close() { inner_->Close(); }

void StartBackgroundCopyErase() {
    WriteDiscLog("bkg copy erase");
    // backgroundRunning is set before the job is queued, so that an
    // "end_session" right after the write already waits for it.
    Shared().backgroundRunning = 1;
    try {
        Core::MReference<Core::MThread> thread(new Core::MThread);
        thread->Run(Core::MReference<Core::IRunnable>(new MBackgroundCopyErase(Shared().copyBeforeWrite)));
    } catch (...) {
        Shared().backgroundRunning = 0;  // no job will clear it
        throw;
    }
}
