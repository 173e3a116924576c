// The quote escape, the password scramble and the element reader of the job
// file format.
#include "JobText.h"

#include "Object/Exception.h"

#include <cerrno>
#include <random>
#include <string>
#include <string_view>

namespace JobText {
namespace {

// The scramble: n = c + i * (L - 1) + K for the signed byte c at position i
// of a value of a node whose name is L bytes long; its digits are stored as
// units + B1, tens + B2, hundreds + B3, then one filler. K >= 128 keeps n at 0
// or above, so units and tens stay in 'a'..'j' and the hundreds start at 'A';
// a long value on a long name can push the hundreds past '~', which the
// writer refuses.
constexpr int kBaseUnits = 'a';
constexpr int kBaseTens = 'a';
constexpr int kBaseHundreds = 'A';
constexpr int kOffset = 128;
constexpr char kFillers[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

char Filler() {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kFillers)) - 2);
    return kFillers[pick(random)];
}

bool Readable(int code) { return code >= 0x20 && code <= 0x7E && code != '"' && code != '>'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

Core::MString EscapeQuotes(const Core::MString& text) { return text.Replace(Core::MString("\""), kQuoteEscape); }

Core::MString UnescapeQuotes(const Core::MString& text) { return text.Replace(kQuoteEscape, Core::MString("\"")); }

bool IsScrambled(const Core::MString& nodeName, const Core::MString& value) {
    return nodeName.Pos("ssword") > 0 && value.Pos("::REQUEST") != 1;
}

Core::MString Scramble(const Core::MString& plain, int nameLength) {
    std::string out(kScrambleTag);
    out.reserve(out.size() + 4 * static_cast<size_t>(plain.Length()));
    int position = 0;
    for (char c : plain.view()) {
        ++position;
        const long n = static_cast<signed char>(c) + static_cast<long>(position) * (nameLength - 1) + kOffset;
        const long digits[3] = {n % 10 + kBaseUnits, (n % 100) / 10 + kBaseTens, n / 100 + kBaseHundreds};
        for (long digit : digits) {
            if (!Readable(static_cast<int>(digit)))
                Core::Raise(70412356, "Password cannot be stored: too long for its node name");
            out += static_cast<char>(digit);
        }
        out += Filler();
    }
    return Core::MString(std::string_view(out));
}

Core::MString Descramble(const Core::MString& scrambled, int nameLength) {
    std::string out;
    out.reserve(static_cast<size_t>(scrambled.Length() / 4 + 1));
    for (int k = 1; 4 * k - 3 <= scrambled.Length(); ++k) {
        const int at = 4 * k - 3;
        const long n = (static_cast<signed char>(scrambled[at]) - kBaseUnits) +
                       10L * (static_cast<signed char>(scrambled[at + 1]) - kBaseTens) +
                       100L * (static_cast<signed char>(scrambled[at + 2]) - kBaseHundreds);
        const long plain = n - static_cast<long>(k) * (nameLength - 1) - kOffset;
        out += static_cast<char>(static_cast<unsigned char>(plain & 0xFF));
    }
    return Core::MString(std::string_view(out));
}

Core::MString ReadElement(Core::IStringStream& text) {
    text.ReadTo("<", false);
    Core::MString element = text.ReadTo(">", true);
    // An odd number of quotes means the ">" found lies inside a value.
    int quotes = 0;
    for (char c : element.view()) quotes += c == '"';
    while (quotes % 2 == 1) {
        Core::MString more = text.ReadTo(">", true);
        if (more.Length() == 0) break;
        for (char c : more.view()) quotes += c == '"';
        element += more;
    }
    return element;
}

Element ParseElement(const Core::MString& element) {
    Element parsed;
    const std::string_view text = element.view();
    if (text == "</node>") {
        parsed.isClose = true;
        return parsed;
    }
    const size_t start = text.find("<node");
    if (start == std::string_view::npos) return parsed;
    parsed.isNode = true;
    parsed.selfClosing = text.size() >= 2 && text.back() == '>' && text[text.size() - 2] == '/';

    size_t at = start + 5;
    while (at < text.size()) {
        if (IsBlank(text[at]) || text[at] == '/' || text[at] == '>') {
            ++at;
            continue;
        }
        const size_t keyStart = at;
        while (at < text.size() && text[at] != '=' && !IsBlank(text[at]) && text[at] != '>' && text[at] != '"') ++at;
        const std::string_view key = text.substr(keyStart, at - keyStart);
        if (at + 1 >= text.size() || text[at] != '=' || text[at + 1] != '"') {
            if (at < text.size() && text[at] == '"') {  // a stray quoted text: skip it whole
                const size_t close = text.find('"', at + 1);
                at = close == std::string_view::npos ? text.size() : close + 1;
            } else if (at == keyStart) {
                ++at;
            }
            continue;
        }
        const size_t valueStart = at + 2;
        size_t close = text.find('"', valueStart);
        if (close == std::string_view::npos) close = text.size();
        const Core::MString value(text.substr(valueStart, close - valueStart));
        at = close + 1;
        if (key == "name" && !parsed.hasName) {
            parsed.hasName = true;
            parsed.name = value;
        } else if (key == "value" && !parsed.hasValue) {
            parsed.hasValue = true;
            parsed.value = value;
        }
    }
    return parsed;
}

}  // namespace JobText
