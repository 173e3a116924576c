/*
 * Holds the page's decisions as functions and filters that need no widget. The form uses them for
 * the details text, the state numbers and the address search, the page for its role and for the
 * filters on its views. They keep no state, but the address search does load nodes on its way
 * down.
 */
#include "FilesRules.h"

#include "IO/MPathString.h"
#include "UIFile.h"
#include "XFSNode.h"

#include <functional>

namespace SourcePicker {

namespace {

// The node as a T; null when it is none (or there is no node).
template <class T>
T* As(const NodeRef& node) {
    return node.IsValid() ? dynamic_cast<T*>(node.GetObject()) : nullptr;
}

}  // namespace

std::string PagePrefix(const std::string& hiddenTabs, bool backupPageExists) {
    // The choice applies to the whole "or": either condition alone gives "restore".
    return hiddenTabs.find("Backup") != std::string::npos || backupPageExists ? "restore" : "backup";
}

std::string DetailsText(const std::vector<NodeRef>& selected, bool debugLines) {
    if (selected.empty()) return "";
    if (selected.size() > 1) return std::to_string(selected.size()) + " items selected";
    const NodeRef& object = selected.front();
    std::string text;
    if (debugLines) {
        const std::string url(object->GetColumn("url").view());
        if (!url.empty()) text += "<FONT color=\"#ff0000\">" + url + "</FONT><br>";
        const std::string iconFile(object->GetColumn("IconFile").view());
        if (!iconFile.empty()) text += "<FONT color=\"#00ff00\">" + iconFile + "</FONT><br>";
    }
    return text + "<b>" + std::string(object->GetColumn("Name").view()) + "</b><br>" +
           std::string(object->GetColumn("Description").view());
}

int StateNumber(const Core::MString& text) {
    try {
        size_t used = 0;
        const int number = std::stoi(std::string(text.view()), &used);
        // The whole text must be a number: "3" gives 3 and "-1" gives -1, but "3x" gives 0 because
        // only one of its two characters was used.
        return used == text.view().size() ? number : 0;
    } catch (...) {
        return 0;
    }
}

bool DirFilter::Accept(NodeRef object) {
    if (As<XFSNode>(object) != nullptr) return true;
    const UIFile* file = As<UIFile>(object);
    return file != nullptr && file->IsFolder();
}

bool CWDataCatalogFilter::Accept(NodeRef object) {
    UIFile* file = As<UIFile>(object);
    // Nodes that are not files pass, so places stay visible.
    return file == nullptr || file->GetName() != "cw20_data001";
}

NodeRef FindAddress(const NodeRef& root, const Core::MString& address) {
    const std::string wanted(Core::MPathString(address).view());
    if (wanted.empty()) return NodeRef();
    NodeRef found;
    std::function<bool(const NodeRef&)> visit = [&](const NodeRef& node) {
        if (UIFile* file = As<UIFile>(node)) {
            const std::string path(Core::MPathString(file->GetURL()).view());
            if (path == wanted) {
                found = node;
                return true;
            }
            // The closing slash keeps siblings apart: "/home2/x" does not count as lying below
            // "/home".
            const std::string prefix = path.ends_with('/') ? path : path + "/";
            if (!path.empty() && wanted.starts_with(prefix)) {
                const Core::MString rest(wanted.substr(prefix.size()).c_str());
                // For the address "/a/b/c" and a node at "/a" the rest is "b/c"; it is loaded
                // first, because FindNode comes after it to look the node up.
                node->LoadPath(Core::MPathString(rest));
                const NodeRef below = node->FindNode(rest, false);
                if (below.IsValid()) {
                    found = below;
                    return true;
                }
            }
        }
        // Also reached when the rest was not found, so the search goes on depth first and the
        // first match wins.
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (visit(node->GetChild(i))) return true;
        return false;
    };
    if (root.IsValid()) visit(root);
    return found;
}

}  // namespace SourcePicker
