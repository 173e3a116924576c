// Texts of "name=value" lines, as the variable lists and the program's small
// tables hold them. Lines end with LF or CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kit {

struct NameValue {
    std::string name;   // the text before the first "=" (the whole line without one)
    std::string value;  // the text after it
};

// The lines of text in order, each split at its first "="; an empty last line
// (after a final line end) is left out.
std::vector<NameValue> ParseNameValueText(std::string_view text);

// The value of the first line named name; empty when none is.
std::string ValueOf(const std::vector<NameValue>& lines, std::string_view name);

}  // namespace Kit
