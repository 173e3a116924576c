// Reading the header block of an RFC 5322 message: the fields a listing
// names a message by (Subject, From, Date), with encoded words decoded.
//
// A text holds a header block when its first line is a header field: a name
// of printable characters other than ":" and then ":". The block runs to the
// first empty line or to the end of the text; a line that begins with a blank
// or a tab continues the field before it. Lines may end with LF or CR LF.
// Nothing here raises; malformed input gives empty fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Mail {

struct MessageHeader {
    std::string subject;               // decoded, unfolded
    std::string sender;                // the display name of From, else its address
    std::optional<int64_t> dateUtc;    // Date as seconds since 1970-01-01 UTC
};

// How many bytes from the start of a message file the listing reads: a
// header block longer than this is read as far as it goes.
inline constexpr size_t kHeaderReadLimit = 64 * 1024;

// Whether text begins with a header block; header receives its fields.
bool ParseMessageHeader(std::string_view text, MessageHeader& header);

// The text with its RFC 2047 encoded words ("=?charset?B?...?=" and
// "=?charset?Q?...?=") decoded into UTF-8; blanks between two encoded words
// are dropped. A word that cannot be decoded stays as written.
std::string DecodeEncodedWords(std::string_view text);

// The sender of a From field: the display name ("Ann Smith" of
// "Ann Smith <ann@example.org>" or of "ann@example.org (Ann Smith)"), else
// the address; encoded words decoded.
std::string SenderOf(std::string_view from);

// An RFC 5322 date ("Tue, 2 Jan 2024 10:20:30 +0100"; the day name and the
// seconds optional, obsolete zone names and two-digit years read too) as
// seconds since 1970-01-01 UTC; nothing when it cannot be read.
std::optional<int64_t> ParseDate(std::string_view text);

// A time as "YYYY-MM-DD hh:mm:ss" in the local time zone.
std::string LocalTimeText(int64_t utcSeconds);

}  // namespace Mail
