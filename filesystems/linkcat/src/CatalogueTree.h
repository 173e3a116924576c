// The catalogue in memory: entries (folders and shortcuts with their texts,
// attributes and constants) in a tree of nodes, and a cursor that walks it.
//
// The tree is built by one reader (CatalogueParser) and only read after
// that; it takes no lock. The top level may hold several entries: the first
// is the catalogue's root, the others its following siblings.
#pragma once

#include "String/MString.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A named value of an entry: its data, or a format that gave the data.
struct DataConstant {
    Core::MString name;
    Core::MString format;
    Core::MString data;
};

// One folder (type 1) or shortcut (type 2) of the catalogue.
class CatalogueEntry {
public:
    static constexpr int kNeither = 0;
    static constexpr int kDir = 1;
    static constexpr int kLink = 2;

    explicit CatalogueEntry(int type = kNeither) : type(type) {}
    // 1 for the word "dir", 2 for "link", 0 for anything else (exact case).
    static int TypeOfWord(std::string_view word);

    int type;
    Core::MString name;
    Core::MString id;
    Core::MString description;
    Core::MString url;

    // Attributes and constants keep the first value given for a key; keys
    // compare exactly.
    void AddAttribute(const std::string& key, const Core::MString& value);
    Core::MString Attribute(const std::string& key) const;
    bool HasAttribute(const std::string& key) const;
    const std::map<std::string, Core::MString>& Attributes() const { return attributes_; }

    void AddConstant(const std::string& key, const DataConstant& constant);
    // The constant of that key; nullptr when there is none.
    const DataConstant* Constant(const std::string& key) const;
    const std::map<std::string, DataConstant>& Constants() const { return constants_; }

private:
    std::map<std::string, Core::MString> attributes_;
    std::map<std::string, DataConstant> constants_;
};

// A node: one entry, its children in order, and its place among its siblings.
class CatalogueNode {
public:
    CatalogueEntry item;
    CatalogueNode* parent = nullptr;  // none at the top level
    size_t index = 0;                 // its place in its sibling list
    std::vector<std::unique_ptr<CatalogueNode>> children;

    // A new last child holding entry.
    CatalogueNode* AddChild(CatalogueEntry entry);
    int ChildCount() const { return static_cast<int>(children.size()); }
};

using CatalogueNodes = std::vector<std::unique_ptr<CatalogueNode>>;

// The whole tree: its top-level nodes. Destroying it frees every node without
// recursion, so that no nesting depth can exhaust the stack.
class CatalogueTree {
public:
    CatalogueTree() = default;
    ~CatalogueTree();
    CatalogueTree(const CatalogueTree&) = delete;
    CatalogueTree& operator=(const CatalogueTree&) = delete;

    // A new last top-level node holding entry.
    CatalogueNode* AddTop(CatalogueEntry entry);
    const CatalogueNodes& Top() const { return top_; }
    // The list that node belongs to: its parent's children or the top level.
    const CatalogueNodes& SiblingsOf(const CatalogueNode& node) const;
    bool Empty() const { return top_.empty(); }

private:
    CatalogueNodes top_;
};

// A cursor that stands on one node of a tree or on none. Each move answers
// false, leaving the cursor where it was, when it is impossible.
class CatalogueCursor {
public:
    CatalogueCursor() = default;
    CatalogueCursor(const CatalogueTree& tree, CatalogueNode* node) : tree_(&tree), node_(node) {}

    bool First();  // the first sibling of the level
    bool Next();   // the next sibling
    bool Enter();  // the first child
    bool Exit();   // the parent
    CatalogueNode* Node() const { return node_; }

private:
    const CatalogueTree* tree_ = nullptr;
    CatalogueNode* node_ = nullptr;
};
