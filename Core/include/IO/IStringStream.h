// Text over a byte stream: the job files, the trees of offered sources and
// targets, the help tree and the list of locations in a backup target are
// read tag by tag and written piece by piece through it. It adds no encoding,
// no line-end handling and no parsing: the texts are MString bytes.
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

namespace Core {

// Slots after IObject's: Read, ReadTo, Write.
class IStringStream : public IObject {
public:
    ~IStringStream() override;

    // Up to count bytes read from the byte stream at its position, as text
    // ending at the first zero byte. Pass 16,777,215 for a whole file.
    virtual MString Read(int count) = 0;

    // The text up to the next occurrence of delimiter, with it when include
    // is true (the delimiter is then consumed), without it otherwise (the
    // delimiter stays and is the first thing the next ReadTo sees). Without
    // a further delimiter: the rest of the data. The empty text at the end.
    virtual MString ReadTo(const MString& delimiter, bool include) = 0;

    // Writes every byte of text, without a terminating zero.
    virtual void Write(const MString& text) = 0;
};

}  // namespace Core
