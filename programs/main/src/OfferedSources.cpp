/*
 * Cuts one element out of an XML text by scanning for angle brackets, without a parser.
 * RemoveMailAgents reads the file, WithoutElement finds the node and the lines it fills,
 * ElementEnd finds where it closes, and the file is replaced only when the text changed.
 */
#include "OfferedSources.h"

#include "Platform/FileIO.h"

#include <fcntl.h>

namespace MainProgram {

namespace {

// The end of the element whose opening tag starts at start: just past its
// closing "</node>" (or its "/>"), npos when it is not closed.
size_t ElementEnd(const std::string& xml, size_t start) {
    // Counts open elements of whatever name: an opening tag, a self-closed child and the closing
    // tag give 1, 1, 0, and the scan ends there.
    int depth = 0;
    size_t at = start;
    while (at < xml.size()) {
        const size_t tag = xml.find('<', at);
        if (tag == std::string::npos) return std::string::npos;
        const size_t close = xml.find('>', tag);
        if (close == std::string::npos) return std::string::npos;
        if (xml.compare(tag, 2, "</") == 0)
            --depth;
        else if (xml[close - 1] != '/' && xml.compare(tag, 2, "<?") != 0 && xml.compare(tag, 2, "<!") != 0)
            ++depth;
        at = close + 1;
        if (depth == 0) return at;
    }
    return std::string::npos;
}

}  // namespace

std::string WithoutElement(const std::string& xml, const std::string& openingTag) {
    const size_t start = xml.find(openingTag);
    if (start == std::string::npos) return xml;
    const size_t end = ElementEnd(xml, start);
    if (end == std::string::npos) return xml;
    // The whole lines it stood on, when nothing else stands there.
    size_t from = start;
    while (from > 0 && (xml[from - 1] == ' ' || xml[from - 1] == '\t')) --from;
    size_t to = end;
    while (to < xml.size() && (xml[to] == ' ' || xml[to] == '\t' || xml[to] == '\r')) ++to;
    // Whole lines go only when nothing but blanks surrounds the element; otherwise just the
    // element is cut and its neighbours keep their spacing.
    const bool ownLines = (from == 0 || xml[from - 1] == '\n') && (to == xml.size() || xml[to] == '\n');
    if (!ownLines) return xml.substr(0, start) + xml.substr(end);
    // Takes the line end behind the element too, so that no blank line stays.
    if (to < xml.size()) ++to;
    return xml.substr(0, from) + xml.substr(to);
}

void RemoveMailAgents(const std::string& path) {
    std::string xml;
    {
        Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), xml) != 0) return;
    }
    const std::string fitted = WithoutElement(xml, "<node name=\"Agents\"");
    if (fitted != xml) Core::Platform::ReplaceFile(path, fitted, 0644);
}

}  // namespace MainProgram
