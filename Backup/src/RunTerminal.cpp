#include "RunTerminal.h"

#include "BackupLog.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

constexpr size_t kDefaultColumns = 80;
// The highest error number whose text a failure may carry.
constexpr int kLastErrorNumber = 200;
constexpr std::string_view kEllipsis = "...";
// To the start of the line, and the rest of it erased.
constexpr std::string_view kClearLine = "\r\x1b[K";

// One character of a text as the terminal shows it: its bytes and the
// columns it takes (0 for a combining mark, 2 for a wide one).
struct Glyph {
    size_t size;
    int columns;
};

// The columns the terminal gives a character, as wcwidth tells in a UTF-8
// locale of its own (the process's locale stays as it is). One where no such
// locale is there, and for a character without a width of its own.
int ColumnsOf(char32_t character) {
    if (character < 0x80) return 1;
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0)) return 1;
    const locale_t before = ::uselocale(utf8);
    const int columns = ::wcwidth(static_cast<wchar_t>(character));
    ::uselocale(before);
    return columns < 0 ? 1 : columns;
}

// The character at the front of text. A byte that begins no valid UTF-8
// sequence is one character of one column, as a terminal shows it.
Glyph FrontGlyph(std::string_view text) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    size_t size = 0;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        character = lead & 0x07;
    } else {
        return Glyph{1, 1};
    }
    if (text.size() < size) return Glyph{1, 1};
    for (size_t at = 1; at < size; ++at) {
        if ((byte(at) & 0xC0) != 0x80) return Glyph{1, 1};
        character = (character << 6) | (byte(at) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no characters.
    if ((size == 3 && character < 0x800) || (size == 4 && (character < 0x10000 || character > 0x10FFFF)) ||
        (character >= 0xD800 && character <= 0xDFFF))
        return Glyph{1, 1};
    return Glyph{size, ColumnsOf(character)};
}

std::vector<Glyph> Glyphs(std::string_view text) {
    std::vector<Glyph> glyphs;
    for (size_t at = 0; at < text.size(); at += glyphs.back().size) glyphs.push_back(FrontGlyph(text.substr(at)));
    return glyphs;
}

// The columns text takes on the screen.
size_t Columns(std::string_view text) {
    size_t columns = 0;
    for (const Glyph& glyph : Glyphs(text)) columns += static_cast<size_t>(glyph.columns);
    return columns;
}

// The front of text that takes at most columns columns.
std::string_view Head(std::string_view text, size_t columns) {
    size_t at = 0;
    size_t taken = 0;
    for (const Glyph& glyph : Glyphs(text)) {
        if (taken + static_cast<size_t>(glyph.columns) > columns) break;
        taken += static_cast<size_t>(glyph.columns);
        at += glyph.size;
    }
    return text.substr(0, at);
}

// The end of text that takes at most columns columns, beginning with a
// character of its own (never with a mark whose base was cut off).
std::string_view Tail(std::string_view text, size_t columns) {
    const std::vector<Glyph> glyphs = Glyphs(text);
    size_t at = text.size();
    size_t taken = 0;
    size_t first = glyphs.size();
    while (first > 0 && taken + static_cast<size_t>(glyphs[first - 1].columns) <= columns) {
        --first;
        taken += static_cast<size_t>(glyphs[first].columns);
        at -= glyphs[first].size;
    }
    for (; first < glyphs.size() && glyphs[first].columns == 0; ++first) at += glyphs[first].size;
    return text.substr(at);
}

// text with every control character (an escape sequence in a file name would
// drive the terminal) written as "?", line breaks too unless kept.
std::string Printable(std::string_view text, bool keepLineBreaks = false) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(keepLineBreaks && c == '\n')) || byte == 0x7F) c = '?';
    }
    return shown;
}

std::string Bytes(int64_t bytes) {
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

// The failure's text without the function codes that each guarded step put
// in front of it ("54396377,64381742,").
std::string_view WithoutCodes(std::string_view text) {
    for (;;) {
        size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        if (digits == 0 || digits >= text.size() || text[digits] != ',') return text;
        text.remove_prefix(digits + 1);
    }
}

// Whether text is the system's text for an error number.
bool IsSystemReason(std::string_view text) {
    if (text.empty()) return false;
    for (int number = 1; number <= kLastErrorNumber; ++number)
        if (Core::Platform::SystemErrorText(number) == text) return true;
    return false;
}

size_t TerminalColumns(int descriptor) {
    struct winsize size {};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

}  // namespace

RunTerminal::RunTerminal(int outputFd, int errorFd, TickSource ticks)
    : outputFd_(outputFd),
      errorFd_(errorFd),
      ticks_(ticks != nullptr ? ticks : Core::Platform::TickCount),
      drawProgress_(::isatty(errorFd) == 1) {}

void RunTerminal::ShowProgress(const RunProgress& progress) {
    if (!drawProgress_ || lastLineWritten_) return;
    const uint32_t now = ticks_();
    if (everDrawn_ && now - lastDrawTick_ < kRedrawPauseMs) return;
    everDrawn_ = true;
    lastDrawTick_ = now;
    std::string text(kClearLine.substr(0, 1));
    text += ProgressLine(progress, TerminalColumns(errorFd_));
    text += kClearLine.substr(1);
    Core::Platform::WriteAll(errorFd_, text);
    progressShown_ = true;
}

void RunTerminal::Error(std::string_view eventText) {
    // The name the program was started under: cwjob, as a rule.
    WriteError(ErrorText(program_invocation_short_name, eventText) + "\n");
}

void RunTerminal::Warning(std::string_view eventText) {
    if (warningsShown_ == kWarningLines) {
        warningsHeld_ += 1;
        return;
    }
    warningsShown_ += 1;
    WriteError(ErrorText(program_invocation_short_name, eventText) + "\n");
}

void RunTerminal::Note(std::string_view text) { WriteError(Printable(text, true) + "\n"); }

void RunTerminal::Ask(std::string_view text) {
    if (drawProgress_) WriteError(Printable(text, true) + "\n");
}

void RunTerminal::LastLine(std::string_view text) {
    if (warningsHeld_ > 0 && !lastLineWritten_) {
        const std::string& log = BackupLog::Path();
        WriteError(std::string(program_invocation_short_name) + ": " + std::to_string(warningsHeld_) +
                   (warningsHeld_ == 1 ? " more warning is in " : " more warnings are in ") +
                   Printable(log.empty() ? std::string_view("the log") : std::string_view(log)) + "\n");
    }
    ClearProgress();
    lastLineWritten_ = true;
    Core::Platform::WriteAll(outputFd_, Printable(text) + "\n");
}

void RunTerminal::ClearProgress() {
    if (!progressShown_) return;
    Core::Platform::WriteAll(errorFd_, kClearLine);
    progressShown_ = false;
}

void RunTerminal::WriteError(const std::string& line) {
    ClearProgress();
    Core::Platform::WriteAll(errorFd_, line);
}

std::string RunTerminal::ProgressLine(const RunProgress& progress, size_t columns) {
    // Appended piece by piece: `"/" + std::to_string(...)` draws a false
    // -Wstringop-overflow from GCC 12 in optimised builds.
    std::string line = Printable(progress.task);
    line += "  ";
    line += std::to_string(progress.filesDone);
    if (progress.totalFiles > 0) {
        line += '/';
        line += std::to_string(progress.totalFiles);
    }
    line += progress.filesDone == 1 && progress.totalFiles <= 1 ? " file  " : " files  ";
    line += Bytes(progress.bytesDone);
    if (progress.totalBytes > 0) {
        line += " of ";
        line += Bytes(progress.totalBytes);
    }
    const size_t room = columns > 1 ? columns - 1 : 0;
    const std::string file = Printable(progress.currentFile);
    if (!file.empty() && Columns(line) + 2 + kEllipsis.size() < room) {
        const size_t left = room - Columns(line) - 2;
        line += "  ";
        if (Columns(file) <= left) {
            line += file;
        } else {
            line += kEllipsis;
            line += Tail(file, left - kEllipsis.size());
        }
    }
    return std::string(Head(line, room));
}

namespace {

// The failure's text without its thread and process marks and without the
// ", " that a failure raised with an empty system text ends in.
std::string_view WithoutMarks(std::string_view text) {
    if (const size_t marks = text.find("[MTID:"); marks != std::string_view::npos) text = text.substr(0, marks);
    if (text.ends_with(", ")) text.remove_suffix(2);
    return text;
}

// Where the system's reason in text begins after its ", "; npos for none.
size_t ReasonAt(std::string_view text) {
    const size_t comma = text.rfind(", ");
    return comma != std::string_view::npos && IsSystemReason(text.substr(comma + 2)) ? comma : std::string_view::npos;
}

}  // namespace

std::string RunTerminal::ErrorText(std::string_view program, std::string_view eventText) {
    const std::string_view text = WithoutCodes(WithoutMarks(WithoutPrefix(eventText, "Error: ")));
    std::string shown(text);
    if (const size_t comma = ReasonAt(text); comma != std::string_view::npos)
        shown = std::string(text.substr(0, comma)) + ": " + std::string(text.substr(comma + 2));
    return std::string(program) + ": " + Printable(shown);
}

std::string RunTerminal::SystemReason(std::string_view failure) {
    const std::string_view text = WithoutMarks(failure);
    const size_t comma = ReasonAt(text);
    return comma == std::string_view::npos ? std::string() : std::string(text.substr(comma + 2));
}
