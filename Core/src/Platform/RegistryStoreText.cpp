/*
 * Turns a hive tree into its text form and back. HiveToText walks the keys depth first and writes
 * each value in a readable form if that gives its bytes back, otherwise as hex. HiveFromText takes
 * one line at a time; a key line selects the key that receives the value lines after it. The
 * reading helpers throw LineFault, which HiveFromText catches and returns together with the line
 * number.
 */
#include "RegistryStoreHive.h"

#include <charconv>

namespace Core::Platform {

namespace {

constexpr std::string_view kFormatLine = "cairnstow-registry 1";
constexpr std::string_view kFormatWord = "cairnstow-registry";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kDataHexDigits[] = "0123456789abcdef";

// ---- writing ----

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    // The range allowed for the second byte. Some lead bytes narrow it below; later bytes may be
    // any continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // Covers ASCII, stray continuation bytes, 0xC0 and 0xC1 (which could only start overlong
        // forms) and everything above 0xF4.
        return 0;
    }
    // Must come before the reads below, as a sequence cut off by the end of the text would be read
    // past its end.
    if (at + length > text.size()) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
    return length;
}

void AppendEscapedByte(unsigned char c, std::string& out) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

// Well-formed UTF-8 is copied whole and a bad byte is escaped alone, so the scan resumes at the
// very next byte. For example, 50% becomes 50%25, and a lone 0xFF becomes %FF.
std::string Escape(std::string_view raw) {
    std::string out;
    for (size_t at = 0; at < raw.size();) {
        const auto c = static_cast<unsigned char>(raw[at]);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '%') {
            AppendEscapedByte(c, out);
            ++at;
        } else if (c < 0x80) {
            out += raw[at++];
        } else if (const size_t length = Utf8SequenceLength(raw, at); length > 0) {
            out.append(raw.substr(at, length));
            at += length;
        } else {
            AppendEscapedByte(c, out);
            ++at;
        }
    }
    return out;
}

std::string Quoted(std::string_view raw) { return '"' + Escape(raw) + '"'; }

std::string Hex(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kDataHexDigits[c >> 4];
        out += kDataHexDigits[c & 0xF];
    }
    return out;
}

std::string WithData(std::string kind, const std::string& data) { return data.empty() ? kind : kind + ' ' + data; }

// True when the one zero byte is the last byte. Data without it, or with another zero inside,
// would not come back the same from the quoted form, which adds exactly one zero on reading.
bool IsPlainText(const std::string& data) {
    return !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1;
}

// Each readable form is used only if reading it restores type and data exactly; a case that fails
// its test breaks out to the hex form at the end. The size tests also keep AsDword and AsQword
// from raising an error on data of the wrong length.
std::string DataText(const RegistryValue& value) {
    const std::string& data = value.data;
    switch (value.type) {
        case RegistryType::String:
            if (IsPlainText(data)) return "sz " + Quoted(std::string_view(data).substr(0, data.size() - 1));
            break;
        case RegistryType::ExpandString:
            if (IsPlainText(data)) return "expand_sz " + Quoted(std::string_view(data).substr(0, data.size() - 1));
            break;
        case RegistryType::MultiString: {
            // The friendly form only when it gives these very bytes back.
            const std::vector<std::string> items = value.AsMultiString();
            std::string again;
            std::string text = "multi_sz";
            for (const std::string& item : items) {
                again += item + '\0';
                text += ' ' + Quoted(item);
            }
            // AsMultiString tolerates a missing final zero, so the bytes are rebuilt and compared.
            // The data a, 0, b gives the items a and b, but rebuilds as a, 0, b, 0, 0 and
            // therefore goes out as hex.
            again += '\0';
            if (again == data) return text;
            break;
        }
        case RegistryType::Dword:
            if (data.size() == 4) return "dword " + std::to_string(value.AsDword());
            break;
        case RegistryType::Qword:
            if (data.size() == 8) return "qword " + std::to_string(value.AsQword());
            break;
        case RegistryType::Binary:
            return WithData("binary", Hex(data));
        default:
            break;
    }
    return WithData("hex(" + std::to_string(value.type) + ")", Hex(data));
}

void WriteKey(const HiveKey& key, const std::string& path, bool isRoot, std::string& text) {
    if (!isRoot || !key.values.empty()) {
        text += '[' + Escape(path) + "]\n";
        for (const auto& [name, value] : key.values) text += Quoted(name) + " = " + DataText(value) + '\n';
    }
    // Children of the root start the path with their bare name, deeper keys are joined with a
    // backslash: SOFTWARE, then SOFTWARE\Quillmere.
    for (const HiveKey& sub : key.subKeys) WriteKey(sub, isRoot ? sub.name : path + '\\' + sub.name, false, text);
}

// ---- reading ----

// A fault found on the current line.
struct LineFault {
    // Carries no line number, since the helpers see just their own piece of text; HiveFromText
    // adds it.
    std::string reason;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        // Both digits must lie inside the text: in "%41" at is 0 and 2 is below the size 3, giving
        // the byte 0x41, while "%4" ends too early and is a fault.
        const int high = at + 2 < text.size() ? HexValue(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? HexValue(text[at + 2]) : -1;
        if (high < 0 || low < 0) throw LineFault{"a '%' that is not followed by two hex digits"};
        out += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return out;
}

// Reads the line piece by piece from the left.
class LineReader {
public:
    // The reader keeps a view, so the text of the line must outlive it and every word it returns.
    explicit LineReader(std::string_view line) : rest_(line) {}

    bool AtEnd() const { return rest_.empty(); }
    void SkipBlanks() {
        while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
    }
    std::string Quoted() {
        if (rest_.empty() || rest_.front() != '"') throw LineFault{"a quoted text was expected"};
        // The next quote is the closing one, because a quote inside the text is written as %22.
        // Unescaping therefore has to wait until the end is found.
        const size_t end = rest_.find('"', 1);
        if (end == std::string_view::npos) throw LineFault{"a quoted text has no closing quote"};
        std::string text = Unescape(rest_.substr(1, end - 1));
        rest_.remove_prefix(end + 1);
        return text;
    }
    void Expect(char c) {
        if (rest_.empty() || rest_.front() != c) throw LineFault{std::string("'") + c + "' was expected"};
        rest_.remove_prefix(1);
    }
    std::string_view Word() {
        size_t end = 0;
        while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
        // A word ends at a blank or at the end of the line, and is empty if there is nothing left;
        // the callers decide whether that is a fault.
        const std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return word;
    }
    void ExpectEnd() {
        SkipBlanks();
        if (!rest_.empty()) throw LineFault{"unexpected text after the data"};
    }

private:
    std::string_view rest_;
};

template <class Number>
Number ReadNumber(std::string_view word) {
    Number number{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The whole word must be used up, so "12x" fails, as do an empty word, a sign and a number too
    // large for the type, such as 4294967296 for a dword.
    if (word.empty() || error != std::errc() || end != word.data() + word.size())
        throw LineFault{"'" + std::string(word) + "' is not a number in range"};
    return number;
}

std::string ReadHex(std::string_view word) {
    // Checked first, so that the loop can read digits in pairs. An empty word passes and gives
    // empty data.
    if (word.size() % 2 != 0) throw LineFault{"hex data with an odd number of digits"};
    std::string bytes;
    for (size_t at = 0; at < word.size(); at += 2) {
        const int high = HexValue(word[at]);
        const int low = HexValue(word[at + 1]);
        if (high < 0 || low < 0) throw LineFault{"hex data with a character that is not a hex digit"};
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Expects the reader just behind the kind. Each branch consumes the rest of the line, so leftover
// text is a fault and not silently dropped.
RegistryValue ReadData(std::string_view kind, LineReader& reader) {
    reader.SkipBlanks();
    if (kind == "sz" || kind == "expand_sz") {
        RegistryValue value{kind == "sz" ? RegistryType::String : RegistryType::ExpandString, reader.Quoted()};
        // The terminating zero is not part of the quoted text, so it is put back here to match the
        // stored form.
        value.data += '\0';
        reader.ExpectEnd();
        return value;
    }
    if (kind == "multi_sz") {
        RegistryValue value{RegistryType::MultiString, {}};
        while (!reader.AtEnd()) {
            const std::string item = reader.Quoted();
            // Either would end an item or the list too early when AsMultiString reads the data
            // back.
            if (item.empty() || item.find('\0') != std::string::npos)
                throw LineFault{"a multi_sz item that is empty or holds a zero byte"};
            value.data += item + '\0';
            reader.SkipBlanks();
        }
        // Closes the list, and is the whole data when there are no items.
        value.data += '\0';
        return value;
    }
    if (kind == "dword") {
        const RegistryValue value = RegistryValue::FromDword(ReadNumber<uint32_t>(reader.Word()));
        reader.ExpectEnd();
        return value;
    }
    if (kind == "qword") {
        const RegistryValue value = RegistryValue::FromQword(ReadNumber<uint64_t>(reader.Word()));
        reader.ExpectEnd();
        return value;
    }
    uint32_t type = RegistryType::Binary;
    if (kind.starts_with("hex(") && kind.ends_with(")")) {
        // Drops the four characters "hex(" and the final ")": "hex(11)" has 7 characters, so 2 are
        // taken from position 4, giving 11. Empty parentheses fail in ReadNumber.
        type = ReadNumber<uint32_t>(kind.substr(4, kind.size() - 5));
    } else if (kind != "binary") {
        throw LineFault{"unknown kind of value '" + std::string(kind) + "'"};
    }
    RegistryValue value{type, ReadHex(reader.Word())};
    reader.ExpectEnd();
    return value;
}

void ReadValueLine(std::string_view line, HiveKey& key) {
    LineReader reader(line);
    std::string name = reader.Quoted();
    reader.SkipBlanks();
    reader.Expect('=');
    reader.SkipBlanks();
    const std::string_view kind = reader.Word();
    RegistryValue value = ReadData(kind, reader);
    // The comparison ignores ASCII case, so "Path" and "PATH" in one key clash. The name is
    // escaped again to keep the message on one line.
    if (FindValue(key, name) != nullptr) throw LineFault{"the value \"" + Escape(name) + "\" is named twice in its key"};
    key.values.emplace_back(std::move(name), std::move(value));
}

HiveKey& ReadKeyLine(std::string_view line, HiveKey& root) {
    if (line.size() < 2 || line.back() != ']') throw LineFault{"a key line must end with ']'"};
    // Unescaping comes before splitting, so a backslash written as %5C separates levels just like
    // a plain one.
    const std::optional<std::vector<std::string>> levels = SplitKeyPath(Unescape(line.substr(1, line.size() - 2)));
    if (!levels) throw LineFault{"a key path with an empty key name"};
    return MakeKey(root, *levels);
}

// Blanks and carriage returns that belong to a name or text are kept: blanks stand inside quotes
// or brackets, and a carriage return is written as %0D.
std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    return line;
}

}  // namespace

std::string HiveToText(const HiveKey& root) {
    std::string text(kFormatLine);
    text += '\n';
    WriteKey(root, std::string(), true, text);
    return text;
}

// Stops at the first fault. Keys and values from earlier lines stay in root then, so a caller that
// gets a fault holds a partly filled hive.
std::optional<HiveTextFault> HiveFromText(std::string_view text, HiveKey& root) {
    bool formatSeen = false;
    HiveKey* key = nullptr;  // stays valid: only key lines add keys, and each sets it anew
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack its line feed; then the whole rest is removed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the text.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        try {
            if (!formatSeen) {
                if (line == kFormatLine) {
                    formatSeen = true;
                    continue;
                }
                // Tells a text of another version, such as "cairnstow-registry 2", from one that
                // is not a hive text at all.
                if (line.starts_with(kFormatWord)) throw LineFault{"a format version that this program cannot read"};
                throw LineFault{"the first line is not '" + std::string(kFormatLine) + "'"};
            }
            if (line.front() == '[') {
                key = &ReadKeyLine(line, root);
            } else if (line.front() == '"') {
                if (key == nullptr) throw LineFault{"a value before the first key line"};
                ReadValueLine(line, *key);
            } else {
                throw LineFault{"a line that is neither a key nor a value"};
            }
        } catch (const LineFault& fault) {
            return HiveTextFault{number, fault.reason};
        }
    }
    return std::nullopt;
}

}  // namespace Core::Platform
