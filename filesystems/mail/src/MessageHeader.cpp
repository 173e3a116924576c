/*
 * Turns the header block at the start of a message into a subject, a sender and a UTC time.
 * ParseMessageHeader collects the raw text of the three fields while joining folded lines, and
 * only then decodes them, since an encoded word or a date can be read properly only once its field
 * is complete. DecodeEncodedWords serves both the subject and the sender's name. The small readers
 * report bad input through an empty optional, zero or -1; undecodable words stay as written and an
 * unreadable date is left out, so neither makes the message fail. LocalTimeText is the separate
 * step from UTC seconds to display text.
 */
#include "MessageHeader.h"

#include <iconv.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <vector>

namespace Mail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The length of the field name that begins line, 0 when line is no field.
size_t FieldNameLength(std::string_view line) {
    // A name is one or more printable ASCII characters without a blank, directly followed by ":".
    // "Subject: x" gives 7; "Subject : x" and ": x" give 0.
    size_t at = 0;
    while (at < line.size() && line[at] > 32 && line[at] < 127 && line[at] != ':') ++at;
    return at > 0 && at < line.size() && line[at] == ':' ? at : 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string out;
    // Holds the bits not yet written in its low end; older ones shift out at the top without harm,
    // because at most 7 are still wanted after each step. For "SGk=", S and G give 12 bits, of
    // which the upper 8 are 72, "H"; k brings the 4 left over to 10, giving 105, "i".
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // Padding ends the text, and leftover bits that do not fill a byte are dropped.
        if (c == '=') break;
        const int value = Base64Value(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::optional<std::string> DecodeQ(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=') {
            // An "=" needs two hex digits after it, so "=4" at the end spoils the whole word and
            // EncodedWord then leaves it undecoded.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// bytes in charset as UTF-8; the bytes unchanged when the charset is unknown
// or they do not convert.
std::string ToUtf8(const std::string& charset, const std::string& bytes) {
    // These need no conversion, so the bytes pass through without being checked.
    if (EqualsIgnoringCase(charset, "utf-8") || EqualsIgnoringCase(charset, "us-ascii")) return bytes;
    iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return bytes;
    // Four bytes is the longest UTF-8 character, so there is room even if each input byte becomes
    // one.
    std::string out(bytes.size() * 4 + 4, '\0');
    // iconv takes a non-const pointer but only moves it; the input bytes are not changed.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t done = ::iconv(converter, &in, &inLeft, &to, &outLeft);
    ::iconv_close(converter);
    // A partial conversion is thrown away as a whole, so the result is never half converted.
    if (done == static_cast<size_t>(-1) || inLeft != 0) return bytes;
    // outLeft is the unused room, so this cuts the buffer to what was written.
    out.resize(out.size() - outLeft);
    return out;
}

// The decoded text of the encoded word at the start of text and its length;
// nothing when text does not begin with one.
std::optional<std::pair<std::string, size_t>> EncodedWord(std::string_view text) {
    if (!text.starts_with("=?")) return std::nullopt;
    const size_t charsetEnd = text.find('?', 2);
    // The encoding is exactly one character between two question marks, as in "=?utf-8?Q?text?=".
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?')
        return std::nullopt;
    // The search starts after the "?" that follows the encoding. Otherwise a payload such as "=41"
    // would form "?=" with that mark and end the word at once.
    const size_t end = text.find("?=", charsetEnd + 3);
    if (end == std::string_view::npos) return std::nullopt;
    std::string charset(text.substr(2, charsetEnd - 2));
    if (const size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);  // RFC 2231 language
    const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(text[charsetEnd + 1])));
    const std::string_view payload = text.substr(charsetEnd + 3, end - charsetEnd - 3);
    // A blank inside means that this is ordinary text which merely looks like an encoded word.
    if (payload.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    std::optional<std::string> bytes;
    if (encoding == 'B') bytes = DecodeBase64(payload);
    if (encoding == 'Q') bytes = DecodeQ(payload);
    // Reached with nothing for an encoding other than B or Q as well as for a bad payload; the
    // caller then copies the text as it is.
    if (!bytes) return std::nullopt;
    return std::make_pair(ToUtf8(charset, *bytes), end + 2);
}

int MonthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters are compared, so "January" works like "Jan"; 0 stands for no
    // month.
    if (name.size() < 3) return 0;
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (EqualsIgnoringCase(name.substr(0, 3), kMonths[i])) return static_cast<int>(i) + 1;
    return 0;
}

// Minutes east of UTC of a zone; nothing for a zone that cannot be read.
std::optional<int> ZoneMinutes(std::string_view zone) {
    // A date without a zone is taken as UTC.
    if (zone.empty()) return 0;
    if ((zone[0] == '+' || zone[0] == '-') && zone.size() >= 5) {
        for (size_t i = 1; i < 5; ++i)
            if (!std::isdigit(static_cast<unsigned char>(zone[i]))) return std::nullopt;
        // "-0330" gives 3 * 60 + 30 = 210, answered as -210. Characters after the fourth digit are
        // ignored.
        const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
        const int minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
        const int total = hours * 60 + minutes;
        return zone[0] == '-' ? -total : total;
    }
    struct Named {
        std::string_view name;
        int hours;
    };
    static constexpr std::array<Named, 10> kZones = {{{"UT", 0}, {"GMT", 0}, {"EST", -5}, {"EDT", -4}, {"CST", -6},
                                                      {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8},
                                                      {"PDT", -7}}};
    for (const Named& named : kZones)
        if (EqualsIgnoringCase(zone, named.name)) return named.hours * 60;
    return 0;  // military and unknown zones count as UTC, as RFC 5322 asks
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // become months 10 and 11 of the year before.
    year -= month <= 2;
    // Division rounds toward zero, so negative years are shifted by 399 to land in the right block
    // of 400 years.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for April (m =
    // 1), 306 for January (m = 10).
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the days in 400 years, and 719468 moves day 0 to 1970-01-01. For that date the era
    // is 4, the year of the era 369 and the day of the era 135080: 4 * 146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + dayOfEra - 719468;
}

// The blank- or comma-separated words of text, comments "(...)" dropped.
std::vector<std::string_view> DateWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    // A depth rather than a flag, because comments can nest; one that is never closed swallows the
    // rest of the text.
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '(') ++depth;
        if (depth > 0) {
            if (c == ')') --depth;
            ++at;
            continue;
        }
        if (IsBlank(c) || c == ',' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != ',' && text[end] != '(' &&
               text[end] != '\r' && text[end] != '\n')
            ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<int> Number(std::string_view text) {
    // Nine digits is the most that fits an int whatever the digits are, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string DecodeEncodedWords(std::string_view text) {
    std::string out;
    // Blanks are held back until it is known what follows. Those between two encoded words are
    // dropped, so "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab", while "=?utf-8?Q?a?= b" keeps its
    // blank.
    std::string pendingBlanks;
    bool afterWord = false;
    size_t at = 0;
    while (at < text.size()) {
        if (const auto word = EncodedWord(text.substr(at))) {
            if (!afterWord) out += pendingBlanks;
            pendingBlanks.clear();
            out += word->first;
            at += word->second;
            afterWord = true;
            continue;
        }
        const char c = text[at++];
        // afterWord is left alone here, so a run of blanks does not hide that an encoded word came
        // before it.
        if (IsBlank(c)) {
            pendingBlanks += c;
            continue;
        }
        out += pendingBlanks;
        pendingBlanks.clear();
        out += c;
        afterWord = false;
    }
    return out + pendingBlanks;
}

std::string SenderOf(std::string_view from) {
    from = Trim(from);
    std::string_view name;
    std::string_view address = from;
    // The last "<" is taken, so that one inside the display name does not start the address.
    // Without any "<", a comment in brackets after the address serves as the name.
    if (const size_t open = from.rfind('<'); open != std::string_view::npos) {
        const size_t close = from.find('>', open);
        address = from.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        name = Trim(from.substr(0, open));
    } else if (const size_t open = from.find('('); open != std::string_view::npos) {
        const size_t close = from.rfind(')');
        if (close != std::string_view::npos && close > open) name = Trim(from.substr(open + 1, close - open - 1));
        address = Trim(from.substr(0, open));
    }
    std::string plain;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        for (size_t i = 1; i + 1 < name.size(); ++i) {
            // A backslash gives way to the character after it, but the closing quote is never
            // taken as that character.
            if (name[i] == '\\' && i + 2 < name.size()) ++i;
            plain += name[i];
        }
    } else {
        plain = name;
    }
    // Decoding comes after unquoting, so encoded words inside quotes are decoded too. A name that
    // turns out blank gives way to the address.
    std::string decoded = DecodeEncodedWords(plain);
    if (!Trim(decoded).empty()) return std::string(Trim(decoded));
    return std::string(Trim(address));
}

std::optional<int64_t> ParseDate(std::string_view text) {
    std::vector<std::string_view> words = DateWords(text);
    if (!words.empty() && !words.front().empty() && std::isalpha(static_cast<unsigned char>(words.front()[0])))
        words.erase(words.begin());  // the day name
    // Day, month, year and time are required; the zone may be missing.
    if (words.size() < 4) return std::nullopt;
    const std::optional<int> day = Number(words[0]);
    const int month = MonthNumber(words[1]);
    std::optional<int> year = Number(words[2]);
    if (!day || month == 0 || !year || *day < 1 || *day > 31) return std::nullopt;
    // Two-digit years below 50 belong to 2000 and the others to 1900, so 49 is 2049 and 50 is
    // 1950; three digits count from 1900, so 124 is 2024.
    if (words[2].size() == 2) *year += *year < 50 ? 2000 : 1900;
    if (words[2].size() == 3) *year += 1900;
    const std::string_view time = words[3];
    int parts[3] = {0, 0, 0};
    size_t part = 0;
    size_t from = 0;
    // part ends up as the number of pieces read: "10:00" leaves 2 with the seconds at 0, and "10"
    // leaves 1, which is refused below. A trailing colon leaves an empty piece, which Number
    // rejects.
    for (; part < 3 && from <= time.size(); ++part) {
        const size_t colon = time.find(':', from);
        const std::optional<int> value =
            Number(time.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (!value) return std::nullopt;
        parts[part] = *value;
        if (colon == std::string_view::npos) {
            ++part;
            break;
        }
        from = colon + 1;
    }
    // Second 60 is allowed for leap seconds.
    if (part < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
    const std::optional<int> zone = ZoneMinutes(words.size() > 4 ? words[4] : std::string_view());
    if (!zone) return std::nullopt;
    const int64_t days = DaysFromCivil(*year, month, *day);
    // The zone is taken off because it runs east of UTC: "2 Jan 2024 10:00:00 +0100" is 19724 *
    // 86400 + 36000 - 3600 = 1704186000, which is 09:00 UTC.
    return days * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2] - static_cast<int64_t>(*zone) * 60;
}

std::string LocalTimeText(int64_t utcSeconds) {
    const time_t when = static_cast<time_t>(utcSeconds);
    struct tm local {};
    // A time that cannot be expressed as a calendar date gives an empty text.
    if (::localtime_r(&when, &local) == nullptr) return {};
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

bool ParseMessageHeader(std::string_view text, MessageHeader& header) {
    // Cleared before the first check, so a caller that gets false holds no values from an earlier
    // message.
    header = MessageHeader{};
    // The first line alone decides whether this is a message; later lines that are no field are
    // tolerated.
    if (FieldNameLength(text.substr(0, text.find('\n'))) == 0) return false;
    std::string subject;
    std::string from;
    std::string date;
    // The field that folded lines are added to; null while inside a field that is not wanted, so
    // its continuation lines are dropped with it.
    std::string* current = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;  // the end of the header block
        if (IsBlank(line.front())) {
            if (current != nullptr) *current += line;  // unfolding keeps the blank that began the line
            continue;
        }
        current = nullptr;
        const size_t nameLength = FieldNameLength(line);
        if (nameLength == 0) continue;  // a line that is no field: passed over
        const std::string_view name = line.substr(0, nameLength);
        const std::string_view value = line.substr(nameLength + 1);
        std::string* target = EqualsIgnoringCase(name, "Subject") ? &subject
                              : EqualsIgnoringCase(name, "From") ? &from
                              : EqualsIgnoringCase(name, "Date") ? &date
                                                                  : nullptr;
        // The first field with any text wins, and a later one of the same name is ignored together
        // with its folded lines.
        if (target != nullptr && target->empty()) {
            *target = value;
            current = target;
        }
    }
    // Trimming follows decoding, so blanks that come out of an encoded word are removed at the
    // ends as well.
    header.subject = std::string(Trim(DecodeEncodedWords(subject)));
    header.sender = SenderOf(from);
    header.dateUtc = ParseDate(date);
    return true;
}

}  // namespace Mail
