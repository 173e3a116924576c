/*
 * Implements the catalogue's entries, nodes and cursor. Each node is owned by its sibling list and
 * stays at one heap address, so parent pointers, the reader's current node and cursors remain
 * valid while lists grow. The stored index lets a cursor step sideways without a search, which
 * holds because nodes are only ever appended.
 */
#include "CatalogueTree.h"

#include <utility>

namespace {

// Frees nodes and everything below them, one node at a time.
void FreeIteratively(CatalogueNodes nodes) {
    while (!nodes.empty()) {
        std::unique_ptr<CatalogueNode> node = std::move(nodes.back());
        nodes.pop_back();
        // Takes the children away before the node dies at the end of this pass, so its destructor
        // finds only empty pointers and does not recurse.
        for (std::unique_ptr<CatalogueNode>& child : node->children) nodes.push_back(std::move(child));
    }
}

}  // namespace

int CatalogueEntry::TypeOfWord(std::string_view word) {
    if (word == "dir") return kDir;
    if (word == "link") return kLink;
    return kNeither;
}

void CatalogueEntry::AddAttribute(const std::string& key, const Core::MString& value) { attributes_.try_emplace(key, value); }

Core::MString CatalogueEntry::Attribute(const std::string& key) const {
    const auto found = attributes_.find(key);
    // A missing key and an empty value look the same here; HasAttribute tells them apart.
    return found == attributes_.end() ? Core::MString("") : found->second;
}

bool CatalogueEntry::HasAttribute(const std::string& key) const { return attributes_.contains(key); }

void CatalogueEntry::AddConstant(const std::string& key, const DataConstant& constant) {
    constants_.try_emplace(key, constant);
}

const DataConstant* CatalogueEntry::Constant(const std::string& key) const {
    const auto found = constants_.find(key);
    // Points into the map, whose elements do not move when further constants are added.
    return found == constants_.end() ? nullptr : &found->second;
}

CatalogueNode* CatalogueNode::AddChild(CatalogueEntry entry) {
    auto node = std::make_unique<CatalogueNode>();
    node->item = std::move(entry);
    node->parent = this;
    // Taken before the push, so the first child gets 0 and the third gets 2.
    node->index = children.size();
    children.push_back(std::move(node));
    return children.back().get();
}

CatalogueTree::~CatalogueTree() { FreeIteratively(std::move(top_)); }

CatalogueNode* CatalogueTree::AddTop(CatalogueEntry entry) {
    auto node = std::make_unique<CatalogueNode>();
    node->item = std::move(entry);
    node->index = top_.size();
    top_.push_back(std::move(node));
    return top_.back().get();
}

const CatalogueNodes& CatalogueTree::SiblingsOf(const CatalogueNode& node) const {
    // A null parent marks the top level, so node must belong to this very tree.
    return node.parent != nullptr ? node.parent->children : top_;
}

bool CatalogueCursor::First() {
    if (node_ == nullptr) return false;
    // The list holds at least the node itself, so front() exists.
    node_ = tree_->SiblingsOf(*node_).front().get();
    return true;
}

bool CatalogueCursor::Next() {
    if (node_ == nullptr) return false;
    const CatalogueNodes& siblings = tree_->SiblingsOf(*node_);
    // With three siblings, index 2 gives 3 >= 3 and the cursor stays.
    if (node_->index + 1 >= siblings.size()) return false;
    node_ = siblings[node_->index + 1].get();
    return true;
}

bool CatalogueCursor::Enter() {
    if (node_ == nullptr || node_->children.empty()) return false;
    node_ = node_->children.front().get();
    return true;
}

bool CatalogueCursor::Exit() {
    if (node_ == nullptr || node_->parent == nullptr) return false;
    node_ = node_->parent;
    return true;
}
