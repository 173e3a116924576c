// The group nodes of the offered trees, and reading and writing their files.
#include "XFSNode.h"

#include "IO/MStringStreamImpl.h"
#include "IO/MURLString.h"
#include "NodeKind.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kConstruct = 31165252;
constexpr int kLoadChildren = 89708496;
constexpr int kAddNodeByPath = 91881306;
constexpr int kAddNodeByChain = 80141214;
constexpr int kGetColumn = 52310718;
constexpr int kLoadXFS = 46347730;
constexpr int kSaveXFS = 19756898;

// The text of attribute key in element ("" when it is absent): from key="
// to the next double quote.
Core::MString Attribute(const Core::MString& element, const char* key) {
    const Core::MString opener = Core::MString(key) + "=\"";
    const int at = element.Pos(opener);
    if (at == 0) return Core::MString("");
    const int start = at + opener.Length();
    const int end = element.Pos('"', start);
    return element.SubString(start, (end == 0 ? element.Length() + 1 : end) - start);
}

// Tells an absent attribute from an empty one, which Attribute cannot do as it gives "" for both.
bool Has(const Core::MString& element, const char* key) { return element.Pos(Core::MString(key) + "=") > 0; }

// text with every %NAME% replaced by the environment variable NAME; names
// that are not set stay as they are.
Core::MString ExpandPathVariables(const Core::MString& text) {
    const std::string_view in = text.view();
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        const size_t open = in.find('%', at);
        // When there is no opening percent sign, close becomes npos as well, so one test below
        // covers both a missing opener and a missing closer, and the rest is copied as it is.
        const size_t close = open == std::string_view::npos ? open : in.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(in.substr(at));
            break;
        }
        const std::string name(in.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        out.append(in.substr(at, open - at));
        if (value != nullptr) {
            // The value goes straight to the output and is not scanned again, so percent signs
            // inside it are kept.
            out += value;
            at = close + 1;
        } else {
            out += '%';
            // Steps over the opening sign alone, because the closing one may open the next name.
            // With HOME set to /h and x not set, "a%x%HOME%" first yields "a%", then copies "x"
            // and replaces %HOME%, giving "a%x/h".
            at = open + 1;
        }
    }
    return Core::MString(std::string_view(out));
}

// Writes the groups of node's tree as SaveXFS describes.
void WriteGroup(const NodeRef& node, std::string& out) {
    // Counts children of every kind, while the loop below writes groups alone. A group that holds
    // just files therefore gets an opening and a closing tag with nothing between them.
    const bool hasChildren = node->HasChildren();
    out += "<_root name=\"";
    out += node->GetName().view();
    out += '"';
    const Core::MString value = node->GetValue();
    if (value.Length() > 0) {
        out += " target=\"";
        out += value.view();
        out += '"';
    }
    out += hasChildren ? ">\r\n" : "/>\r\n";
    if (!hasChildren) return;
    NodeListRef children = node->GetChildren();
    for (int i = 0; i < children->Count(); ++i) {
        NodeRef child = children->Get(i);
        if (NodeAs<XFSNode>(child) != nullptr) WriteGroup(child, out);
    }
    out += "</_root>\r\n";
}

}  // namespace

XFSNode::XFSNode(Core::MString name, NodeRef parent) : MDomainObjectImplDefault(name, parent) {
    Core::Guarded(kConstruct, [&] {
        Core::ObjScopeLock lock(GetId32(), kConstruct);
        // A new group takes over the session of the group it is made under. Under a parent of
        // another kind, session_ keeps its initial value.
        if (auto* group = NodeAs<XFSNode>(parent)) session_ = group->GetSession();
    });
}

XFSNode::~XFSNode() {
    // An exception that left a destructor would end the program, hence the guard that does not
    // throw.
    Core::GuardedNoThrow(kConstruct, [&] {
        session_ = UIFileSessionRef();
        altName_ = icon_ = sortKey_ = Core::MString("");
    });
}

// Fetches nothing. Children appear when nodes are constructed with this group as their parent, as
// AddNode and LoadXFS do.
void XFSNode::LoadChildren(bool /*now*/) {
    Core::Guarded(kLoadChildren, [&] { Core::ObjScopeLock lock(GetId32(), kLoadChildren); });
}

Core::MString XFSNode::GetColumn(Core::MString column) {
    return Core::Guarded(kGetColumn, [&]() -> Core::MString {
        Core::ObjScopeLock lock(GetId32(), kGetColumn);
        if (column == Core::MString("Name")) return altName_.Length() > 0 ? altName_ : GetName();
        if (column == Core::MString("Sort")) return sortKey_;
        if (!(column == Core::MString("Icon"))) return Core::MString("");
        // The icon is chosen by wording first: phrases in the alternative name, then "agents" in
        // the node's own name. An icon set through SetIcon counts when none of these match, and
        // "1" is the last resort.
        const Core::MString shown = altName_.LowerCase();
        if (shown.Pos("backup source") > 0) return Core::MString("22");
        if (shown.Pos("backup target") > 0 || shown.Pos("restore source") > 0) return Core::MString("29");
        if (GetName().LowerCase().Pos("agents") > 0) return Core::MString("28");
        return icon_.Length() > 0 ? icon_ : Core::MString("1");
    });
}

// Walks down from this node, reusing groups that exist and making those that are missing. Just the
// last node receives the value; a path of depth 0 sets it on this node itself.
NodeRef XFSNode::AddNode(Core::MPathString path, Core::MString value) {
    return Core::Guarded(kAddNodeByPath, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddNodeByPath);
        NodeRef current(GetReference());
        for (int level = 0; level < path.GetDepth(); ++level) {
            const Core::MString name = path.GetLevel(level);
            NodeRef child = current->FindChild(name);
            // A child of that name that is not a group cannot be descended into, so a new group is
            // made beside it.
            current = NodeAs<XFSNode>(child) != nullptr ? child : NodeRef(new XFSNode(name, current));
        }
        current->SetValue(value);
        return current;
    });
}

NodeRef XFSNode::AddNode(NodeListRef chain, Core::MString value) {
    return Core::Guarded(kAddNodeByChain, [&] {
        Core::ObjScopeLock lock(GetId32(), kAddNodeByChain);
        Core::MString path;
        for (int i = 0; i < chain->Count(); ++i) {
            const Core::MString name = chain->Get(i)->GetName();
            const bool join = i > 0 && path.Length() > 2 && path.view().substr(path.view().size() - 3) != "://";
            path = join ? path + "/" + name : path + name;
        }
        return AddNode(Core::MPathString(path), value);
    });
}

// Builds nodes under root from a stream of <node> elements, taking them one at a time and using
// the innermost open group as parent. Reading stops at the first empty element, which is also what
// the end of the stream gives.
void LoadXFS(XFSNodeRef root, Core::MReference<Core::IByteStream> file, Core::MString name) {
    Core::Guarded(kLoadXFS, [&] {
        // The open groups; root stays at the bottom, so a surplus "</node>"
        // cannot put a node outside the tree.
        std::vector<NodeRef> open{NodeRef(root)};
        Core::MStringStreamImpl text(file);
        XFSNodeRef top;
        for (;;) {
            text.ReadTo("<", false);
            const Core::MString element = text.ReadTo(">", true);
            if (element.Length() == 0) break;
            // Other tags and comments end up here and are skipped; "</node>" does too, since it
            // does not contain "<node".
            if (element.Pos("<node") == 0) {
                if (element == Core::MString("</node>") && open.size() > 1) open.pop_back();
                continue;
            }
            const NodeRef parent = open.back();
            NodeRef made;
            // The target attribute decides the kind: with it the element becomes a file, otherwise
            // a group. Files are not pushed on the stack, so they must be written self-closing; a
            // separate "</node>" after one would close the group around it.
            if (Has(element, "target")) {
                auto* group = NodeAs<XFSNode>(parent);
                Core::MReference<UIFile> file(new UIFile(Core::MURLString(Attribute(element, "target")), parent,
                                                         group != nullptr ? group->GetSession() : UIFileSessionRef()));
                file->SetAltName(Attribute(element, "name"));
                if (Has(element, "sort")) file->SetProperty("Sort", Attribute(element, "sort"));
                if (Has(element, "icon")) {
                    Core::MString icon = Attribute(element, "icon");
                    if (icon.Pos('%') > 0) icon = ExpandPathVariables(icon);
                    file->SetProperty("IconFile", icon);
                }
                made = NodeRef(file);
            } else {
                const bool typed = Has(element, "type");
                // With a type, the type becomes the node's name and the name attribute is what is
                // displayed. type="agents" name="Hosts" gives a node called "agents" whose Name
                // column reads "Hosts".
                XFSNodeRef group(new XFSNode(Attribute(element, typed ? "type" : "name"), parent));
                if (typed) group->SetAltName(Attribute(element, "name"));
                if (Has(element, "sort")) group->SetSortKey(Attribute(element, "sort"));
                if (Has(element, "icon")) group->SetIcon(Attribute(element, "icon"));
                // Remembers the group that receives the caller's name after the loop. If several
                // are called "root", the last one read counts.
                if (group->GetName() == Core::MString("root")) top = group;
                // The element still has its angle brackets and indexes start at 1, so Length() - 1
                // is the character before ">". For <node/> that is position 6 of 7.
                const bool selfClosing = element.Length() >= 2 && element[element.Length() - 1] == '/';
                if (!selfClosing) open.push_back(NodeRef(group));
                made = NodeRef(group);
            }
            // Comes after the attributes are set, so the update covers a finished node.
            made->Update(NodeRef());
        }
        top->Rename(name);
    });
}

void SaveXFS(XFSNodeRef root, Core::MReference<Core::IByteStream> out) {
    Core::Guarded(kSaveXFS, [&] {
        if (!root.IsValid()) Core::Raise(17905200, "Tree root is null");
        std::string text;
        // The whole text is built before the one write, so a failure while walking the tree leaves
        // the stream untouched.
        WriteGroup(NodeRef(root), text);
        Core::MStringStreamImpl(out).Write(Core::MString(std::string_view(text)));
    });
}
