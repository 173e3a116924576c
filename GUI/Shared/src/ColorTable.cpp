/*
 * Reads "key = value" lines into a colour table and answers colour lookups from it. A key is a
 * path such as "Form/Panel": when it has no value, the lookup drops the last part and tries again,
 * and a value may name another key. Lookups write their answers back into table_, while held_
 * remembers which keys came from Load. The public methods take mutex_; NearestColour relies on its
 * caller holding it. ColorInit loads the table when constructed and writes it out again when
 * destroyed.
 */
#include "ColorTranslator.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "String/StringList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>

namespace UiCommon {

namespace {

constexpr int kLoadColours = 40617253;
constexpr int kSaveReference = 40617254;
// How many times a value may name another key before it is taken as it is.
constexpr int kAliasSteps = 10;
// The colour of a value that is neither "red,green,blue" nor a number.
constexpr TColor kUnreadableColour = 123 + 256 * 234 + 65536 * 56;

std::string Trimmed(std::string_view text) { return std::string(Core::MString(text).Trim().view()); }

// Letters give 10 to 15 whatever the base is; IntegerOf turns them away in a decimal number by
// comparing with its base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 32-bit number text holds as a whole: an optional sign, then decimal
// digits, or hexadecimal ones after "$" or "0x"; nothing for any other text
// or a number beyond 32 bits.
std::optional<std::int32_t> IntegerOf(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is not a number.
    if (text.empty()) return std::nullopt;
    // Hexadecimal numbers may use all 32 bits; decimal ones the signed range.
    const std::uint64_t limit = base == 16 ? UINT32_MAX : negative ? std::uint64_t(INT32_MAX) + 1 : INT32_MAX;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = DigitValue(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value is at most 32 bits wide before the next
        // multiplication and the 64-bit arithmetic cannot wrap, however long the text is.
        if (value > limit) return std::nullopt;
    }
    // Going through unsigned keeps the bit pattern: "$FFFFFFFF" becomes -1, and "-2147483648" is
    // reached without signed overflow.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
    return static_cast<std::int32_t>(bits);
}

// Unreadable text counts as 0, and larger numbers keep only their low byte: "300" gives 44.
int LowByte(std::string_view number) { return IntegerOf(Trimmed(number)).value_or(0) & 0xFF; }

// The colour a value (that names no further key) stands for.
TColor ColourOf(const std::string& value) {
    // A comma decides for the three-part form: "255,128,0" gives 255 + 256 * 128 = 33023. A
    // missing part counts as 0, and so does a third part that holds a further comma.
    const size_t first = value.find(',');
    if (first != std::string::npos) {
        const std::string_view text(value);
        const size_t second = text.find(',', first + 1);
        const std::string_view red = text.substr(0, first);
        const std::string_view green = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::string_view blue = second == std::string::npos ? std::string_view() : text.substr(second + 1);
        return LowByte(red) + 256 * LowByte(green) + 65536 * LowByte(blue);
    }
    if (value.find("0x") != std::string::npos) return IntegerOf(value).value_or(0);
    return kUnreadableColour;
}

// Writes the low 24 bits in the form ColourOf reads back, so 33023 becomes "255,128,0"; higher
// bits are dropped.
std::string RecordOf(TColor colour) {
    const auto bits = static_cast<std::uint32_t>(colour);
    return std::to_string(bits & 0xFF) + "," + std::to_string((bits >> 8) & 0xFF) + "," +
           std::to_string((bits >> 16) & 0xFF);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

TColor ToTColor(QColor colour) { return colour.red() + 256 * colour.green() + 65536 * colour.blue(); }

QColor ToQColor(TColor value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF), static_cast<int>((bits >> 16) & 0xFF));
}

// Adds to the table without clearing it; a later line for the same key replaces the earlier value.
void VCLColorTranslator::Load(std::string_view text) {
    const Core::StringList lines = Core::StringList::FromText(text);
    std::lock_guard lock(mutex_);
    for (const std::string& raw : lines.Lines()) {
        // The comment is cut off before the line is split, so a "//" inside a value ends that
        // value too.
        const std::string line = Trimmed(std::string_view(raw).substr(0, raw.find("//")));
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        // Only the first "=" splits the line. A line without one is stored whole under the empty
        // key.
        const std::string key = equals == std::string::npos ? std::string() : Trimmed(std::string_view(line).substr(0, equals));
        table_[key] = equals == std::string::npos ? line : Trimmed(std::string_view(line).substr(equals + 1));
        held_.insert(key);
    }
}

// The caller must hold mutex_. With loadedOnly, only keys that Load brought in may start a match;
// otherwise recorded answers count as well.
std::optional<TColor> VCLColorTranslator::NearestColour(const std::string& key, bool loadedOnly) {
    for (std::string candidate = key;;) {
        if (!loadedOnly || held_.count(candidate) > 0) {
            // Indexing creates an empty entry for a key not yet in the table, so keys that were
            // merely tried also show up in ReferenceText.
            std::string value = table_[candidate];
            // The step limit ends circular names: with "A = B" and "B = A" the loop stops after
            // ten steps, and the name left over is read as an unreadable colour.
            for (int step = 0; step < kAliasSteps && !value.empty(); ++step) {
                const auto named = table_.find(value);
                if (named == table_.end()) break;
                value = named->second;
            }
            // An empty value means no colour is set here, so the search goes on with the shorter
            // key.
            if (!value.empty()) return ColourOf(value);
        }
        const size_t slash = candidate.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        candidate.resize(slash);
    }
}

TColor VCLColorTranslator::GetColor(const Core::MString& key, TColor defaultColour) {
    std::lock_guard lock(mutex_);
    const std::string asked(key.view());
    const TColor found = NearestColour(asked, false).value_or(defaultColour);
    // The answer is stored under the full key, so the first default given sticks: a later call
    // with another default gets the recorded colour. It also becomes the fallback for longer keys
    // below this one.
    table_[asked] = RecordOf(found);
    return found;
}

bool VCLColorTranslator::Holds(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return held_.count(key) > 0;
}

TColor VCLColorTranslator::HeldColor(const std::string& key, TColor current) {
    std::lock_guard lock(mutex_);
    const TColor found = NearestColour(key, true).value_or(current);
    // Loaded entries keep their text. Other keys are recorded but not added to held_, so the next
    // call searches the loaded keys afresh.
    if (held_.count(key) == 0) table_[key] = RecordOf(found);
    return found;
}

std::string VCLColorTranslator::ReferenceText() const {
    std::lock_guard lock(mutex_);
    Core::StringList lines;
    for (const auto& [key, value] : table_) lines.Add(key + " = " + value);
    return lines.Text();
}

// The folder must end in a separator, since the file names are appended directly. A missing
// colors.ini is no error and leaves the table as it was.
ColorInit::ColorInit(const std::string& folder, VCLColorTranslator& translator)
    : loadPath_(folder + "colors.ini"), dumpPath_(folder + "colors_r.ini"), translator_(translator) {
    if (!Exists(loadPath_)) return;
    Core::GuardedNoThrow(kLoadColours, [&] {
        Core::Platform::FileDescriptor file(::open(loadPath_.c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        // errno is read only when open failed, before another call can change it.
        const int error = file.IsOpen() ? Core::Platform::ReadAll(file.Get(), text) : errno;
        if (error != 0) Core::RaiseWithSystemText(kLoadColours, "Cannot read " + loadPath_, error);
        translator_.Load(text);
    });
}

ColorInit::~ColorInit() { SaveReference(); }

void ColorInit::SaveReference() noexcept {
    Core::GuardedNoThrow(kSaveReference, [&] {
        // The reference is written only over a file that is already there; creating an empty
        // colors_r.ini is enough to turn the dump on.
        if (!Exists(dumpPath_)) return;
        if (const int error = Core::Platform::ReplaceFile(dumpPath_, translator_.ReferenceText(), 0644); error != 0)
            Core::LogError(kSaveReference, "Cannot write " + dumpPath_, error);
    });
}

}  // namespace UiCommon
