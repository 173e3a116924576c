// A list of text lines, read and written the way the system's small text
// files ("name=value" status, request and action files, "envs.dat", the
// target metadata) are: every line ends with CR LF when written; loading
// splits at CR LF, LF or CR; an entry's name is the text before its first
// "=" and is found ignoring letter case (ASCII); its value is everything
// after that "=", untrimmed.
//
//     Core::StringList status;
//     status.SetValue("CurrentTask", "Copying Files");
//     status.SetValue("Progress", "");      // removes the entry (or adds none)
//     WriteWhole(path, status.Text());      // "CurrentTask=Copying Files\r\n"
//
// Also the comma-text splitter that cuts a command text into items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Core {

class StringList {
public:
    StringList() = default;
    // The lines of text (see SetText).
    static StringList FromText(std::string_view text);

    // Replaces the lines by those of text. A line ends at CR LF, LF or CR; a
    // last line without an end counts, a line end at the very end adds no
    // empty line.
    void SetText(std::string_view text);
    // Every line followed by CR LF; the empty text for no lines.
    std::string Text() const;

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Add(std::string line) { lines_.push_back(std::move(line)); }

    // The index of the first line whose name equals name ignoring case; -1
    // when none. A line without "=" has no name.
    int IndexOfName(std::string_view name) const;
    // The value of the first line of that name; the empty text when none.
    std::string Value(std::string_view name) const;
    // Sets the value of the first line of that name, or appends a line
    // "name=value". An empty value removes that line instead (and adds none).
    void SetValue(std::string_view name, std::string_view value);

private:
    std::vector<std::string> lines_;
};

// The items of a comma text:
// - blanks and control characters (bytes 1 to 32) before an item are skipped;
// - an item that begins with a double quote runs to the matching closing
//   quote, a doubled quote inside standing for one quote, and loses its
//   quotes (an unclosed quote runs to the end);
// - any other item runs up to the next comma, blank or control character;
// - after an item blanks are skipped, then one comma and the blanks after
//   it; a comma at the very end adds an empty item.
// A NUL byte ends the text.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace Core
