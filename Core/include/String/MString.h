// The text value of every interface: 8-bit text whose positions and lengths
// count bytes.
//
// A value views `length` bytes of a reference-counted block of the one
// process-wide string pool. Copies, substrings and trimmed texts share the
// block; the first write through a shared value copies its text to a block of
// its own (copy on write). The byte after the text is made zero only when a
// caller asks for a C string. Positions count from 1; 0 means "not found".
//
// One value is used by one thread at a time; values that share a block may be
// used on different threads.
#pragma once

#include <cstdint>
#include <string_view>

namespace Core {

class MString {
public:
    // An empty text in a 16-byte block of its own (so it tests true).
    MString();
    // The same text, sharing the block; no byte is copied.
    MString(const MString& other);
    // Takes other's text; other is left as the shared empty text.
    MString(MString&& other) noexcept;
    // A text of that one byte.
    MString(char c);
    // A copy of the C string; a null pointer counts as the empty string. The
    // empty string gives the shared empty text (which tests false).
    MString(const char* text);
    // A copy of the bytes, zeros included; empty gives the shared empty text.
    MString(std::string_view text);
    // The decimal text of a number: plain digits with a leading "-" when
    // negative. A double gets 9 significant digits and the regional decimal
    // separator, without a "0" before it (-0.5 gives "-.5").
    MString(int value);
    MString(unsigned int value);
    MString(long value);
    MString(unsigned long value);
    MString(long long value);
    MString(double value);
    // Drops the reference; never raises (a failure is logged).
    virtual ~MString();

    // Takes other's text, sharing its block; safe for self-assignment.
    MString& operator=(const MString& other);
    // Takes other's text; other is left as the shared empty text.
    MString& operator=(MString&& other) noexcept;

    // The text followed by a zero byte, for reading. Moves the value to a block
    // of its own only when the block is shared and the byte after the text is
    // not zero. Valid until the value changes or is destroyed.
    const char* c_str() const;
    // The text, zero-terminated, in a block that no other value holds: the
    // caller may write up to Length() bytes there.
    char* str();
    // The text's bytes without a terminator; valid until the value changes or
    // is destroyed.
    std::string_view view() const { return {text_, static_cast<size_t>(length_)}; }
    int Length() const { return length_; }

    // Gives the value a block of its own with room for extra more bytes after
    // the text. Requests beyond 2^30 bytes fail.
    void Reserve(int extra);

    // The byte at position (1 to Length()); raises "Out of range" otherwise.
    // The writable form first gives the value a block of its own.
    char& operator[](int position);
    char operator[](int position) const;

    // This text followed by tail.
    MString operator+(const MString& tail) const;
    // Appends in place (the value gets a block of its own with some room to
    // grow). Appending a value to itself works.
    MString& operator+=(const MString& tail);
    MString& operator+=(char c);

    // The first position from start (below 1 counts as 1) where text matches
    // completely; an empty text is found at start when start <= Length().
    int Pos(const MString& text, int start = 1) const;
    int Pos(char c, int start = 1) const;
    // The first position from start whose byte occurs in set.
    int FirstOf(const MString& set, int start = 1) const;
    // The last position from start (clamped to 1..Length()) down to 1 whose
    // byte occurs in set.
    int LastOf(const MString& set, int start) const;

    // A view of count bytes from start, cut to the text; the shared empty text
    // when nothing remains.
    MString SubString(int start, int count) const;
    // The bytes before position.
    MString Left(int position) const;
    // The bytes after position.
    MString Right(int position) const;
    // The bytes before the first separator; empty when it does not occur.
    MString Left(const MString& separator) const;
    // The bytes after the first separator. When it does not occur, the bytes
    // after position separator.Length() - 1 (the whole text for one byte).
    MString Right(const MString& separator) const;
    // A char is no position: say Left("=") for a separator.
    MString Left(char) const = delete;
    MString Right(char) const = delete;

    // Without leading and trailing blanks (space, CR, LF, tab, backspace).
    MString Trim() const;
    // Case changes over A-Z and the Latin letters of Windows-1252. Meant for
    // comparisons: on UTF-8 text they can break multi-byte characters, so never
    // write a changed name back.
    MString LowerCase() const;
    MString UpperCase() const;
    // The first letter of every run of letters upper-case, the rest lower-case.
    MString CapWords() const;

    // Every occurrence of from, left to right and not overlapping, replaced by
    // to; text that came from to is not searched again. An empty from changes
    // nothing.
    MString Replace(const MString& from, const MString& to) const;
    MString Replace(char from, char to) const;
    // The text count times; empty when count < 1.
    MString Repeat(int count) const;
    // A score from 0 (nothing alike) to 100 (equal).
    int Similarity(const MString& other) const;

    // The hash text of every byte of the text (zero bytes included): a
    // fingerprint that may be stored and compared in place of the text, in any
    // process and on any run. Always 44 characters: "{H08A3E201:", two
    // characters for each of the 16 bytes b of the MD5 digest (0x30 + the low
    // five bits of b, then "0" or "@" for bit 0 of b), and "}". Only 80 bits
    // of the digest survive and there is no salt: never use it to store
    // passwords or to check anything that must be secure. Failures carry the
    // code 70960503.
    MString Hash() const;
    // True when the text begins with the tag "{H08A3E201:"; nothing after it
    // is examined.
    bool IsHash() const;

    // The number the text holds (optional sign, digits, optionally "." or ","
    // and digits, nothing else), truncated toward zero; defaultValue when the
    // text is empty or no number.
    int64_t ToIntDef(int64_t defaultValue) const;
    int64_t ToInt() const { return ToIntDef(0); }
    // The number the text holds; 0 when it is empty or no number.
    double ToDouble() const;

    // False only for the shared empty text (and its copies and empty
    // substrings); a default-constructed value tests true.
    explicit operator bool() const { return id_ != 0; }

private:
    friend struct MStringInternals;

    // Makes this value a copy of bytes in a block of at least minimumBlock
    // bytes; the empty text goes on the shared row when no minimum is asked.
    void SetText(std::string_view bytes, int64_t minimumBlock = 0);

    // All four are mutable because c_str() may move a const value to a block
    // of its own; the text it shows never changes. A null text marks a value
    // already destroyed.
    mutable int32_t id_ = 0;
    mutable char* text_ = nullptr;
    mutable int32_t offset_ = 0;
    mutable int32_t length_ = 0;
};

// Equal lengths and equal bytes.
bool operator==(const MString& a, const MString& b);
// Byte by byte, bytes taken as signed values (0x80-0xFF sort before ASCII);
// a prefix is less than the longer text.
bool operator<(const MString& a, const MString& b);
bool operator>(const MString& a, const MString& b);
inline bool operator!=(const MString& a, const MString& b) { return !(a == b); }
inline MString operator+(const char* head, const MString& tail) { return MString(head) + tail; }

}  // namespace Core
