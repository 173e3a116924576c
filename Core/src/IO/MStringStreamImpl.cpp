#include "IO/MStringStreamImpl.h"

#include "Object/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Core {

namespace {

// The first piece that Read asks of the byte stream; each full piece doubles
// the next, so a small file costs a small buffer and a big one few calls.
constexpr int64_t kFirstPiece = 65536;

}  // namespace

MStringStreamImpl::MStringStreamImpl(const MReference<IByteStream>& stream) : stream_(stream) {}

MString MStringStreamImpl::Read(int count) {
    return Guarded(97644934, [&] {
        if (!stream_.IsValid()) Raise(69092754, "Null stream");
        if (count < 0) Raise(84392016, "Negative count: " + std::to_string(count));
        // One read as the caller sees it: pieces until count bytes have come
        // or the byte stream gives less than a piece (its end, as a rule).
        int64_t total = 0;
        int64_t piece = kFirstPiece;
        while (total < count) {
            const int64_t wanted = std::min<int64_t>(piece, count - total);
            if (static_cast<int64_t>(scratch_.size()) < total + wanted)
                scratch_.resize(static_cast<size_t>(total + wanted));
            const int64_t got = stream_->Read(scratch_.data() + total, wanted);
            if (got < 0 || got > wanted) Raise(95173640, "read failed: " + std::to_string(got));
            total += got;
            if (got < wanted) break;
            piece *= 2;
        }
        const char* data = scratch_.data();
        return MString(std::string_view(data, total == 0 ? 0 : ::strnlen(data, static_cast<size_t>(total))));
    });
}

MString MStringStreamImpl::ReadTo(const MString& delimiter, bool include) {
    return Guarded(34108479, [&] {
        if (buffer_.Length() == 0) buffer_ = Read(kRefillCount);
        int found = buffer_.Pos(delimiter, 1);
        while (found == 0) {
            MString more = Read(kRefillCount);
            if (more.Length() == 0) break;
            // Only where the new text can complete a delimiter needs searching.
            const int searchFrom = std::max(1, buffer_.Length() - delimiter.Length() + 2);
            buffer_ += more;
            found = buffer_.Pos(delimiter, searchFrom);
        }
        if (found == 0) {
            MString rest = buffer_;
            buffer_ = MString("");
            return rest;
        }
        const int taken = found - 1 + (include ? delimiter.Length() : 0);
        MString result = buffer_.SubString(1, taken);
        buffer_ = buffer_.SubString(taken + 1, buffer_.Length() - taken);
        return result;
    });
}

void MStringStreamImpl::Write(const MString& text) {
    Guarded(74403082, [&] {
        if (!stream_.IsValid()) Raise(73065912, "Null stream");
        const char* data = text.view().data();
        int64_t left = text.Length();
        do {
            const int64_t written = stream_->Write(data, left);
            if (written < 0 || written > left || (written == 0 && left > 0))
                Raise(26481937, "write failed: " + std::to_string(written) + " of " + std::to_string(left));
            data += written;
            left -= written;
        } while (left > 0);
    });
}

}  // namespace Core
