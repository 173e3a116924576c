// The text stream that every library creates over a byte stream.
//
//     MReference<IStringStream> text(new MStringStreamImpl(fs->OpenStream(path, "r")));
//     while (MString skipped = text->ReadTo("<", false)) { ... text->ReadTo(">", true) ... }
//
// ReadTo reads ahead in blocks and keeps what it has not handed out; Read
// goes to the byte stream directly and does not see that read-ahead text.
// The text stream never closes its byte stream: that closes when its last
// handle goes, or earlier by whoever holds it.
#pragma once

#include "IO/IByteStream.h"
#include "IO/IStringStream.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <vector>

namespace Core {

class MStringStreamImpl : public IStringStream {
public:
    // Holds a copy of the handle; an empty handle makes every operation
    // raise "Null stream".
    explicit MStringStreamImpl(const MReference<IByteStream>& stream);

    // One read of at most count bytes (fewer when the byte stream gives
    // fewer), cut at the first zero byte. Raises "Null stream" (69092754),
    // and "Negative count" or "read failed" for a negative count or a
    // negative answer of the byte stream. Function code 97644934.
    MString Read(int count) override;

    // Refills its read-ahead text with Read(16,777,215) when it is empty and
    // goes on reading and appending while the delimiter is missing, so a
    // delimiter beyond one block is found. Function code 34108479.
    MString ReadTo(const MString& delimiter, bool include) override;

    // Repeats the byte stream's Write until every byte is written; an answer
    // of 0 or less (or more than was asked) raises "write failed". The empty
    // text is one Write of 0 bytes. Raises "Null stream" (73065912).
    // Function code 74403082.
    void Write(const MString& text) override;

    // The bytes of one refill of the read-ahead text.
    static constexpr int kRefillCount = 16777215;

private:
    MReference<IByteStream> stream_;
    // Read ahead by ReadTo and not handed out yet.
    MString buffer_;
    // Reused by every Read; grows to what the reads actually bring.
    std::vector<char> scratch_;
};

}  // namespace Core
