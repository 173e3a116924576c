#include "fs/IndexNode.h"

IndexNode& IndexNode::Child(std::string_view childName) {
    auto found = children.find(childName);
    if (found == children.end()) {
        auto node = std::make_unique<IndexNode>();
        node->name.assign(childName);
        found = children.emplace(node->name, std::move(node)).first;
    }
    return *found->second;
}

const IndexNode* IndexNode::FindChild(std::string_view childName) const {
    const auto found = children.find(childName);
    return found == children.end() ? nullptr : found->second.get();
}

IndexNode& IndexNode::Add(const Core::MPathString& path, uint64_t entrySize, uint64_t entryPosition) {
    IndexNode* node = this;
    ForEachComponent(path.view(), [&](std::string_view component) { node = &node->Child(component); });
    node->size = entrySize;
    node->position = entryPosition;
    return *node;
}

const IndexNode* IndexNode::Find(const Core::MPathString& path) const {
    const IndexNode* node = this;
    ForEachComponent(path.view(), [&](std::string_view component) {
        if (node != nullptr) node = node->FindChild(component);
    });
    return node;
}
