// Access, concatenation, searching, substrings, trimming, replacement and
// repetition. Substrings and trimmed texts are views of the same block.
#include "String/MString.h"

#include "Object/Exception.h"
#include "String/MStringMemoryHandler.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

namespace Core {

namespace {

constexpr int kIndexCode = 32690429;
constexpr int kPlusCode = 35929415;
constexpr int kAppendTextCode = 40549414;
constexpr int kAppendCharCode = 86272802;
constexpr int kPosTextCode = 36704408;
constexpr int kPosCharCode = 42085049;
constexpr int kFirstOfCode = 37355821;
constexpr int kLastOfCode = 25906372;
constexpr int kSubStringCode = 42260579;
constexpr int kTrimCode = 26762850;
constexpr int kReplaceCode = 40623903;
constexpr int kRepeatCode = 84907528;

// Room asked beyond an appended text, so that a run of appends moves the text
// only now and then.
constexpr int kAppendSlack = 10;
constexpr int kAppendCharSlack = 4;
// The count Right uses for "everything after".
constexpr int kRestOfText = 268435455;

// The shared empty text (row 0), as an empty C string makes it.
MString EmptyText() { return MString(std::string_view()); }

// Backspace counts as blank; a zero byte, vertical tab or form feed does not.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\b'; }

// Turns a 0-based index into a 1-based position, leaving 0 to mean "not found".
int ToPosition(size_t index) { return index == std::string_view::npos ? 0 : static_cast<int>(index) + 1; }

[[noreturn]] void RaiseOutOfRange() { RaiseWithSystemText(27290673, "Out of range", errno); }

}  // namespace

char& MString::operator[](int position) {
    return Guarded(kIndexCode, [&]() -> char& {
        // Detaches the block before the reference is handed out, so even a read through a
        // non-const value may copy the text.
        Reserve(0);
        if (position < 1 || position > length_) RaiseOutOfRange();
        return text_[position - 1];
    });
}

char MString::operator[](int position) const {
    return Guarded(kIndexCode, [&] {
        if (position < 1 || position > length_) RaiseOutOfRange();
        return text_[position - 1];
    });
}

MString MString::operator+(const MString& tail) const {
    return Guarded(kPlusCode, [&] {
        // result shares this value's row, so Reserve inside += moves it to a new block and this
        // text stays as it was.
        MString result(*this);
        result += tail;
        return result;
    });
}

MString& MString::operator+=(const MString& tail) {
    Guarded(kAppendTextCode, [&] {
        const int n = tail.length_;
        Reserve(n + kAppendSlack);
        // Read tail's text only now: when tail is this value, Reserve moved it.
        std::memmove(text_ + length_, tail.text_, static_cast<size_t>(n));
        length_ += n;
        text_[length_] = 0;
    });
    return *this;
}

MString& MString::operator+=(char c) {
    Guarded(kAppendCharCode, [&] {
        Reserve(kAppendCharSlack);
        text_[length_++] = c;
        text_[length_] = 0;
    });
    return *this;
}

int MString::Pos(const MString& text, int start) const {
    return Guarded(kPosTextCode, [&] {
        // A start below 1 means 1, and one past the end finds nothing, not even an empty pattern;
        // otherwise an empty pattern is found at start.
        start = std::max(start, 1);
        if (start > length_) return 0;
        if (text.length_ == 0) return start;
        return ToPosition(view().find(text.view(), static_cast<size_t>(start - 1)));
    });
}

int MString::Pos(char c, int start) const {
    return Guarded(kPosCharCode, [&] {
        start = std::max(start, 1);
        if (start > length_) return 0;
        return ToPosition(view().find(c, static_cast<size_t>(start - 1)));
    });
}

int MString::FirstOf(const MString& set, int start) const {
    return Guarded(kFirstOfCode, [&] {
        start = std::max(start, 1);
        if (start > length_) return 0;
        return ToPosition(view().find_first_of(set.view(), static_cast<size_t>(start - 1)));
    });
}

int MString::LastOf(const MString& set, int start) const {
    return Guarded(kLastOfCode, [&] {
        if (length_ == 0) return 0;
        // Searches backwards from start, which is pulled into the text: in "a.b.c", LastOf(".", 3)
        // gives 2 and a start of 99 gives 4.
        start = std::clamp(start, 1, length_);
        return ToPosition(view().find_last_of(set.view(), static_cast<size_t>(start - 1)));
    });
}

MString MString::SubString(int start, int count) const {
    return Guarded(kSubStringCode, [&] {
        if (count < 1) return EmptyText();
        // The bytes of [start, start + count - 1] that lie inside the text.
        const int64_t first = std::max(start, 1);
        // count runs from the start as given, so positions before 1 use it up: start -1 and count
        // 4 leave positions 1 to 2. The 64-bit sum cannot overflow.
        const int64_t last = std::min(int64_t{start} + count - 1, int64_t{length_});
        if (first > last) return EmptyText();
        MString result(*this);
        result.offset_ += static_cast<int32_t>(first - 1);
        // No bytes are copied; the view ends at length_, and c_str deals with a missing closing
        // zero.
        result.text_ += first - 1;
        result.length_ = static_cast<int32_t>(last - first + 1);
        return result;
    });
}

// position itself is left out: Left(3) of "abcd" is "ab". The 0 of a search that found nothing
// gives the empty text.
MString MString::Left(int position) const {
    if (position < 1) return EmptyText();
    return SubString(1, position - 1);
}

// position itself is left out here too: Right(2) of "abcd" is "cd", Right(0) the whole text.
MString MString::Right(int position) const {
    if (position >= length_) return EmptyText();
    return SubString(position + 1, kRestOfText);
}

MString MString::Left(const MString& separator) const { return Left(Pos(separator, 1)); }

MString MString::Right(const MString& separator) const {
    // Steps to the separator's last byte: in "a::b" it is found at 2, 2 + 2 - 1 = 3, and Right(3)
    // is "b".
    return Right(Pos(separator, 1) + separator.length_ - 1);
}

MString MString::Trim() const {
    return Guarded(kTrimCode, [&] {
        if (length_ == 0) return MString(*this);
        int first = 1;
        while (first <= length_ && IsBlank(text_[first - 1])) ++first;
        if (first > length_) return EmptyText();
        // The loop down from here needs no lower bound, as the byte at first is not blank.
        int last = length_;
        while (IsBlank(text_[last - 1])) --last;
        return SubString(first, last - first + 1);
    });
}

MString MString::Replace(const MString& from, const MString& to) const {
    return Guarded(kReplaceCode, [&] {
        // An empty pattern would be found at every position without moving on.
        if (from.length_ == 0) return MString(*this);
        // Matches are taken from left to right without overlap, and inserted text is not searched
        // again: "aa" to "b" turns "aaa" into "ba".
        MString result;
        int start = 1;
        for (int found; (found = Pos(from, start)) != 0; start = found + from.length_) {
            result += SubString(start, found - start);
            result += to;
        }
        // After a match at the very end, start is length_ + 1, the count is 0 and nothing is
        // added.
        result += SubString(start, length_ - start + 1);
        return result;
    });
}

MString MString::Replace(char from, char to) const {
    MString result(*this);
    // Searching first lets a text without from keep sharing its block.
    if (view().find(from) == std::string_view::npos) return result;
    char* bytes = result.str();
    std::replace(bytes, bytes + result.length_, from, to);
    return result;
}

MString MString::Repeat(int count) const {
    return Guarded(kRepeatCode, [&] {
        MString result;
        if (count < 1 || length_ == 0) return result;
        const int64_t total = int64_t{count} * length_;
        // Checked in 64 bits, before the cast to int below.
        if (total >= MStringMemoryHandler::kLargestBlock) throw std::bad_alloc();
        // One block serves the whole run: the last += asks for room up to total + kAppendSlack,
        // exactly what is reserved here, so none of them moves the text.
        result.Reserve(static_cast<int>(total) + kAppendSlack);
        for (int i = 0; i < count; ++i) result += *this;
        return result;
    });
}

}  // namespace Core
