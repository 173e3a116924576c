// Paths seen from a folder: the part below it, and names from an archive
// that must stay below the folder a restore writes into.
#include "IO/MPathString.h"
#include "Object/Exception.h"

#include <algorithm>
#include <string_view>

namespace Core {

MString MPathString::RelativeTo(const MPathString& root) const {
    const std::string_view prefix = root.Folder().view();
    const std::string_view full = view();
    return MString(full.starts_with(prefix) ? full.substr(prefix.size()) : full);
}

MString MPathString::InsideTarget() const {
    std::string_view rest = view();
    while (!rest.empty() && rest.front() == separator_) rest.remove_prefix(1);
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find(separator_, start), rest.size());
        if (rest.substr(start, end - start) == "..")
            Raise(83164520, "Name leads out of the target folder: " + std::string(view()));
        start = end + 1;
    }
    return MString(rest);
}

}  // namespace Core
