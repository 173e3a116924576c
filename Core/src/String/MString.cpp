// MString's life: construction, copying, assignment, destruction and the
// step that gives a value a block of its own.
#include "String/MString.h"

#include "Object/Exception.h"
#include "String/MStringMemoryHandler.h"
#include "String/NumberText.h"

#include <algorithm>
#include <cstring>

namespace Core {

namespace {

constexpr int kDefaultCode = 39240863;
constexpr int kCopyCode = 33453681;
constexpr int kCharCode = 40091250;
constexpr int kCStringCode = 34620619;
constexpr int kIntCode = 40159768;
constexpr int kUnsignedLongCode = 66528183;
constexpr int kInt64Code = 37636114;
constexpr int kDoubleCode = 39190059;
constexpr int kDestructorCode = 29689085;
constexpr int kAssignCode = 40151884;
constexpr int kCStrCode = 40803402;
constexpr int kStrCode = 31778766;
constexpr int kReserveCode = 35041709;

// A number's text fits the 32-byte block that number constructors ask for.
constexpr int64_t kNumberBlock = 30;

MStringMemoryHandler& Pool() { return MStringMemoryHandler::Instance(); }

}  // namespace

// Alloc(0) yields a private 16-byte block, not the shared row 0 that a request for 1 byte returns,
// so the zero may be written here.
MString::MString() {
    Guarded(kDefaultCode, [&] {
        auto& pool = Pool();
        const int id = pool.Alloc(0);
        text_ = pool.IncRef(id);
        id_ = id;
        text_[0] = 0;
    });
}

// Copies no bytes: both values hold the same row until one of them is about to write and Reserve
// gives it a block of its own.
MString::MString(const MString& other) {
    Guarded(kCopyCode, [&] {
        Pool().IncRef(other.id_);
        id_ = other.id_;
        text_ = other.text_;
        offset_ = other.offset_;
        length_ = other.length_;
    });
}

// Takes over the source's reference without touching the count. The source falls back to row 0,
// which is not counted, so its destructor has nothing to release.
MString::MString(MString&& other) noexcept
    : id_(other.id_), text_(other.text_), offset_(other.offset_), length_(other.length_) {
    other.id_ = 0;
    other.text_ = const_cast<char*>(Pool().EmptyText());
    other.offset_ = 0;
    other.length_ = 0;
}

MString::MString(char c) {
    Guarded(kCharCode, [&] { SetText(std::string_view(&c, 1)); });
}

MString::MString(const char* text) {
    Guarded(kCStringCode, [&] { SetText(text ? std::string_view(text) : std::string_view()); });
}

MString::MString(std::string_view text) {
    Guarded(kCStringCode, [&] { SetText(text); });
}

MString::MString(int value) {
    Guarded(kIntCode, [&] { SetText(SignedText(value), kNumberBlock); });
}

MString::MString(unsigned int value) {
    Guarded(kUnsignedLongCode, [&] { SetText(UnsignedText(value), kNumberBlock); });
}

MString::MString(long value) {
    Guarded(kInt64Code, [&] { SetText(SignedText(value), kNumberBlock); });
}

MString::MString(unsigned long value) {
    Guarded(kUnsignedLongCode, [&] { SetText(UnsignedText(value), kNumberBlock); });
}

MString::MString(long long value) {
    Guarded(kInt64Code, [&] { SetText(SignedText(value), kNumberBlock); });
}

MString::MString(double value) {
    Guarded(kDoubleCode, [&] { SetText(DoubleText(value), kNumberBlock); });
}

MString::~MString() {
    GuardedNoThrow(kDestructorCode, [&] {
        // A null text_ marks a value whose reference is already gone, so a second run releases
        // nothing.
        if (text_ == nullptr) return;
        Pool().DecRef(id_);
        id_ = 0;
        text_ = nullptr;
        offset_ = 0;
        length_ = 0;
    });
}

MString& MString::operator=(const MString& other) {
    Guarded(kAssignCode, [&] {
        auto& pool = Pool();
        // Take the new reference first: other may share this value's row.
        pool.IncRef(other.id_);
        pool.DecRef(id_);
        id_ = other.id_;
        text_ = other.text_;
        offset_ = other.offset_;
        length_ = other.length_;
    });
    return *this;
}

MString& MString::operator=(MString&& other) noexcept {
    if (this == &other) return *this;
    // The old row is dropped last, when both values are whole again, because its block may be
    // reused or freed at that point.
    const int old = id_;
    id_ = other.id_;
    text_ = other.text_;
    offset_ = other.offset_;
    length_ = other.length_;
    other.id_ = 0;
    other.text_ = const_cast<char*>(Pool().EmptyText());
    other.offset_ = 0;
    other.length_ = 0;
    GuardedNoThrow(kAssignCode, [&] { Pool().DecRef(old); });
    return *this;
}

// Expects a value that holds no row yet, as it overwrites id_ without releasing it. The block
// covers the bytes and a closing zero: a 20-byte text asks for 21 and gets 32, a number asks for
// 30 and gets 32.
void MString::SetText(std::string_view bytes, int64_t minimumBlock) {
    auto& pool = Pool();
    const int id = pool.Alloc(std::max<int64_t>(static_cast<int64_t>(bytes.size()) + 1, minimumBlock));
    char* block = pool.IncRef(id);
    id_ = id;
    text_ = block;
    offset_ = 0;
    length_ = 0;
    if (id == 0) return;  // the shared empty text is never written
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = 0;
    length_ = static_cast<int32_t>(bytes.size());
}

// Makes sure this value alone holds its row and has room for extra bytes after its text. Example:
// offset_ 4, length_ 3 and extra 10 need 17 bytes, too many for a 16-byte block, but the copy
// starts at offset 0 and asks for 14, so another 16-byte block does.
void MString::Reserve(int extra) {
    Guarded(kReserveCode, [&] {
        auto& pool = Pool();
        const int64_t end = int64_t{offset_} + length_ + extra;
        if (pool.IsUnique(id_) && pool.Capacity(id_) >= end) return;
        // Never ask for 1 byte: that would be the shared empty text, and the
        // caller is about to write.
        const int64_t size = std::max<int64_t>(int64_t{length_} + extra + 1, 2);
        const int id = pool.Alloc(size);
        char* block = pool.IncRef(id);
        std::memcpy(block, text_, static_cast<size_t>(length_));
        block[length_] = 0;
        const int old = id_;
        id_ = id;
        text_ = block;
        offset_ = 0;
        // Only now may the old row go: the copy above still read from its block.
        pool.DecRef(old);
    });
}

const char* MString::c_str() const {
    return Guarded(kCStrCode, [&] {
        // A view made by SubString may end inside its block, where the next byte can be another
        // value's text. Reserve(0) detaches a shared block first, so the zero cuts off nobody
        // else's text; if a zero is already there, nothing is copied.
        if (text_[length_] != 0) {
            const_cast<MString*>(this)->Reserve(0);
            text_[length_] = 0;
        }
        return static_cast<const char*>(text_);
    });
}

// Detaches the block up front, because the caller may write. Finish writing before copying the
// value: a later copy shares this block.
char* MString::str() {
    return Guarded(kStrCode, [&] {
        Reserve(0);
        text_[length_] = 0;
        return text_;
    });
}

}  // namespace Core
