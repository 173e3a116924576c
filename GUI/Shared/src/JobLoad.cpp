// LoadJob: the job text read element by element into a JobNode tree.
#include "JobFile.h"

#include "IO/MStringStreamImpl.h"
#include "JobNode.h"
#include "JobText.h"
#include "NodeKind.h"
#include "Object/Exception.h"
#include "RequestValue.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLoadJob = 80849860;
constexpr int kDamagedText = 33996388;

// Every node of the subtree of node, node included, by object id.
void CollectSubtree(const NodeRef& node, std::unordered_map<int, NodeRef>& nodes) {
    nodes.emplace(node->GetId32(), node);
    if (!node->HasChildren()) return;
    NodeListRef children = node->GetChildren();
    for (int i = 0; i < children->Count(); ++i) CollectSubtree(children->Get(i), nodes);
}

// True while the editor's source page is registered: request values are then
// kept as written for the editor to show. A name once stored and cleared
// still exists in the registry, so the object itself is checked.
bool EditorIsOpen() {
    const auto registry = Core::IObjectRegistry::GetInstance();
    return registry->Exists("backup/files") && registry->Get("backup/files").IsValid();
}

// The value an element's raw value text stands for, for the node nodeName.
Core::MString DecodeValue(Core::MString raw, const Core::MString& nodeName) {
    const Core::MString tag(JobText::kScrambleTag);
    if (raw.Pos(tag) == 1) raw = JobText::Descramble(raw.Right(tag.Length()), nodeName.Length());
    raw = JobText::UnescapeQuotes(raw);
    const Core::MString request = Core::MString(JobText::kRequestMarker) + ";";
    if (raw.Pos(JobText::kRequestMarker) == 1 && !EditorIsOpen())
        raw = JobRequest::Ask(raw.Right(request.Length()), nodeName);
    return raw;
}

// One element of the text as the tree takes it.
struct ReadNode {
    bool isClose = false;
    Core::MString fileName;  // the name the file gives, unescaped
    bool hasValue = false;
    Core::MString value;     // decoded
    bool selfClosing = false;
};

bool QuotesClosed(const Core::MString& element) {
    int quotes = 0;
    for (char c : element.view()) quotes += c == '"';
    return quotes % 2 == 0;
}

// Every node element and closing element of the text. A text that is not
// whole raises "Invalid job file: " and the stream's name before the tree is
// touched: a value or name whose quote never closes, a node without a name,
// a node left open at the end. Saving what such a text gave would overwrite
// the user's file with part of it. A text nested deeper than kJobDepthLimit
// levels raises the same way: the walks of a job tree that recurse could
// not take it.
std::vector<ReadNode> ReadNodes(const Core::MReference<Core::IByteStream>& file) {
    std::vector<ReadNode> nodes;
    Core::MStringStreamImpl text(file);
    int depth = 0;
    int deepest = 0;
    bool damaged = false;
    for (Core::MString element = JobText::ReadElement(text); element.Length() > 0;
         element = JobText::ReadElement(text)) {
        const JobText::Element parsed = JobText::ParseElement(element);
        if (parsed.isClose) {
            if (depth > 0) --depth;
            nodes.push_back(ReadNode{true, {}, false, {}, false});
            continue;
        }
        if (!parsed.isNode) continue;
        if (!QuotesClosed(element) || !parsed.hasName) {
            damaged = true;
            break;
        }
        ReadNode node;
        node.fileName = JobText::UnescapeQuotes(parsed.name);
        node.hasValue = parsed.hasValue;
        // The scramble depends on the name the writer saw: the file's.
        if (parsed.hasValue) node.value = DecodeValue(parsed.value, node.fileName);
        node.selfClosing = parsed.selfClosing;
        if (!node.selfClosing) ++depth;
        // A self-closing node stands one level below the open ones.
        deepest = std::max(deepest, node.selfClosing ? depth + 1 : depth);
        nodes.push_back(std::move(node));
    }
    if (damaged || depth > 0)
        Core::Raise(kDamagedText, "Invalid job file: " + std::string(file->GetName().view()));
    if (deepest > kJobDepthLimit)
        Core::Raise(kDamagedText, "Invalid job file: " + std::string(file->GetName().view()) + ": nodes nested more than " +
                                      std::to_string(kJobDepthLimit) + " levels deep");
    return nodes;
}

// The nodes whose observers hear a notice sent from below the open element:
// those with observers from the root of the job list down, the root's first.
// Walking only these, and not every level up to the root from every node,
// keeps a load linear in the number of nodes however deep the tree is; the
// observers hear what Update would tell them, in its order.
class Listeners {
public:
    explicit Listeners(const NodeRef& list) {
        std::vector<NodeRef> above;
        for (NodeRef node = list; node.IsValid(); node = node->GetParent()) above.push_back(node);
        for (auto node = above.rbegin(); node != above.rend(); ++node) Add(*node);
        counts_.push_back(nodes_.size());
    }

    // The node's notice (Update with an empty argument).
    void Announce(const NodeRef& node) {
        auto* own = NodeAs<MDomainObjectImplDefault>(node);
        if (climb_ || own == nullptr) {
            node->Update(NodeRef());
            return;
        }
        for (const NodeRef& listener : nodes_) NodeAs<MDomainObjectImplDefault>(listener)->TellObservers(node);
        if (node->HasObservers()) own->TellObservers(node);
    }
    void Open(const NodeRef& node) {
        Add(node);
        counts_.push_back(nodes_.size());
    }
    void Close() {
        counts_.pop_back();
        nodes_.resize(counts_.back());
    }

private:
    void Add(const NodeRef& node) {
        if (!node->HasObservers()) return;
        if (NodeAs<MDomainObjectImplDefault>(node) == nullptr) climb_ = true;  // heard only through its own Update
        else nodes_.push_back(node);
    }

    std::vector<NodeRef> nodes_;  // each a MDomainObjectImplDefault
    std::vector<size_t> counts_;  // the count of nodes_ at each open element
    bool climb_ = false;
};

}  // namespace

void LoadJob(JobNodeRef job_list, Core::MReference<Core::IByteStream> file, Core::MString name) {
    Core::Guarded(kLoadJob, [&] {
        if (!job_list.IsValid()) Core::Raise(41851620, "job_list is null");
        if (!file.IsValid()) Core::Raise(24175408, "file is null");
        const NodeRef list(job_list);
        const std::vector<ReadNode> read = ReadNodes(file);

        std::unordered_map<int, NodeRef> oldNodes;
        if (name.Length() > 0) {
            NodeRef loaded = list->FindChild(name);
            if (NodeAs<JobNode>(loaded) != nullptr) CollectSubtree(loaded, oldNodes);
        }

        // The open elements; the job list stays at the bottom, so a surplus
        // "</node>" cannot put a node outside it.
        std::vector<NodeRef> open{list};
        Listeners listeners(list);
        NodeRef root;
        int elements = 0;
        for (const ReadNode& element : read) {
            if (element.isClose) {
                if (open.size() > 1) {
                    open.pop_back();
                    listeners.Close();
                }
                continue;
            }
            const Core::MString nodeName = name.Length() > 0 && elements == 0 ? name : element.fileName;
            ++elements;
            const NodeRef& parent = open.back();
            NodeRef node = parent->FindChild(nodeName);
            if (NodeAs<JobNode>(node) == nullptr) node = NodeRef(new JobNode(nodeName, parent));
            oldNodes.erase(node->GetId32());
            if (!root.IsValid()) root = node;
            if (element.hasValue) node->SetValue(element.value);
            listeners.Announce(node);
            if (!element.selfClosing) {
                open.push_back(node);
                listeners.Open(node);
            }
        }

        for (auto& [id, node] : oldNodes)
            if (node->IsValid()) node->Delete();

        if (root.IsValid()) {
            if (name.Length() > 0) root->Rename(name);
            const Core::MString checksum = Core::MReference<JobNode>(root)->GetChecksum();
            root->AddNode(Core::MPathString(":Checksum"), checksum);
        }
        if (elements == 0)
            Core::LogException((std::string("33996387,Invalid job file: ") + std::string(file->GetName().view())).c_str());
    });
}
