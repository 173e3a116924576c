/*
 * Builds a tree of nodes from tagged text in a single forward pass and looks children up in it.
 * Unfinished nodes wait on a stack and join their parent only when their end tag arrives, so the
 * tree never holds a half-read item. Reader and lookup must fold names to lower case in the same
 * way, or stored children could not be found.
 */
#include "HelpTree.h"

#include "Object/Exception.h"

#include <cerrno>
#include <vector>

namespace {

constexpr int kBadFileCode = 30065248;

[[noreturn]] void RaiseBadFile() { Core::RaiseWithSystemText(kBadFileCode, "error in help xml file", errno); }

Core::MString Text(std::string_view text) { return Core::MString(text); }

}  // namespace

const HelpNode* HelpNode::Child(const Core::MString& level) const {
    const auto found = children.find(level.LowerCase());
    return found == children.end() ? nullptr : found->second.get();
}

void ReadHelpText(std::string_view text, HelpNode& top) {
    // The open items; top is never closed. A node is owned by the stack until
    // its "/item" hands it to its parent.
    std::vector<std::unique_ptr<HelpNode>> open;
    const auto current = [&]() -> HelpNode& { return open.empty() ? top : *open.back(); };
    size_t at = 0;
    for (;;) {
        const size_t opening = text.find('<', at);
        if (opening == std::string_view::npos) break;
        const size_t closing = text.find('>', opening);
        if (closing == std::string_view::npos) break;
        const std::string_view tag = text.substr(opening + 1, closing - opening - 1);
        if (tag.empty()) break;
        at = closing + 1;
        if (tag == "item") {
            open.push_back(std::make_unique<HelpNode>());
        } else if (tag == "/item") {
            if (open.empty()) RaiseBadFile();
            // The node is moved out before pop_back destroys its slot, and popped before current()
            // is asked, which then gives the parent.
            std::unique_ptr<HelpNode> closed = std::move(open.back());
            open.pop_back();
            const Core::MString key = closed->name.LowerCase();
            current().children[key] = std::move(closed);
        } else {
            const std::string end = "</" + std::string(tag) + ">";
            const size_t found = text.find(end, at);
            // In "<title>A<b>B</b></title>" the element runs to "</title>" but the value stops at
            // the first "</", giving "A<b>B". Scanning resumes behind the whole element, so the
            // inner tag is not read as a leaf.
            const std::string_view element = text.substr(at, found == std::string_view::npos ? text.npos : found + end.size() - at);
            const Core::MString value = Text(element.substr(0, element.find("</")));
            at = found == std::string_view::npos ? text.size() : found + end.size();
            if (tag == "name")
                current().name = value;
            else
                current().properties[Text(tag).LowerCase()] = value;
        }
    }
    if (!open.empty()) RaiseBadFile();
}
