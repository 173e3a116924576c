/*
 * Forwards stream calls to an inner stream held by each of two wrappers. The first keeps its own
 * count of the bytes that pass through it and reports that as its position. The second repeats
 * partial transfers and leaves position and seeking to the inner stream. It can hold the first as
 * its inner stream, and its Seek then ends in the first one's failure.
 */
#include "store/StreamAdapters.h"

#include "Object/Exception.h"


MByteStreamSeekBuffer::MByteStreamSeekBuffer(Core::MReference<Core::IByteStream> inner) : inner_(std::move(inner)) {}

int64_t MByteStreamSeekBuffer::Read(char* buffer, int64_t count) {
    return Core::Guarded(17302856, [&] {
        const int64_t done = inner_->Read(buffer, count);
        // Read and Write share one counter: 10 bytes read and 5 written give 15. Zero or a
        // negative answer leaves it as it was and goes back to the caller.
        if (done > 0) position_ += done;
        return done;
    });
}

int64_t MByteStreamSeekBuffer::Write(const char* buffer, int64_t count) {
    return Core::Guarded(25343554, [&] {
        const int64_t done = inner_->Write(buffer, count);
        if (done > 0) position_ += done;
        return done;
    });
}

void MByteStreamSeekBuffer::Close() {
    Core::Guarded(25892218, [&] { inner_->Close(); });
}

int64_t MByteStreamSeekBuffer::Seek(int64_t, char) {
    // The return type is spelled out because the body has no return statement to deduce int64_t
    // from.
    return Core::Guarded(88200956, [&]() -> int64_t {
        Core::Raise(69000764, "buffered seekable stream not implemented");
    });
}

int64_t MByteStreamSeekBuffer::GetPosition() { return position_; }

MWriteAllSeekStream::MWriteAllSeekStream(Core::MReference<Core::IByteStreamSeek> inner) : inner_(std::move(inner)) {}

int64_t MWriteAllSeekStream::Read(char* buffer, int64_t count) {
    return Core::Guarded(10546185, [&] {
        int64_t done = 0;
        while (done < count) {
            const int64_t got = inner_->Read(buffer + done, count - done);
            if (got < 0) Core::Raise(13477733, "read failed");
            if (got == 0) break;
            done += got;
        }
        return done;
    });
}

int64_t MWriteAllSeekStream::Write(const char* buffer, int64_t count) {
    return Core::Guarded(36354057, [&] {
        int64_t done = 0;
        while (done < count) {
            const int64_t put = inner_->Write(buffer + done, count - done);
            // Zero counts as a failure too, or the loop would never end. Bytes taken before it
            // stay taken.
            if (put <= 0) Core::Raise(87054922, "write failed");
            done += put;
        }
        return done;
    });
}

void MWriteAllSeekStream::Close() {
    Core::Guarded(63643060, [&] { inner_->Close(); });
}

int64_t MWriteAllSeekStream::Seek(int64_t offset, char origin) {
    return Core::Guarded(26547700, [&] { return inner_->Seek(offset, origin); });
}

int64_t MWriteAllSeekStream::GetPosition() {
    return Core::Guarded(15014560, [&] { return inner_->GetPosition(); });
}
