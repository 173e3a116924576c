// Nodes, observers and helpers for the tests of viewlib.
#pragma once

#include "FailureText.h"
#include "IDomainObject.h"
#include "MDomainObjectImplDefault.h"
#include "Object/Exception.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ViewTest {

using CoreTest::FailureText;

inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value of the node at path below root, "<missing>" where there is none.
inline std::string ValueOf(const NodeRef& root, const char* path) {
    const NodeRef node = root->FindNode(path, false);
    return node.IsValid() ? std::string(node->GetValue().view()) : "<missing>";
}

// A node with display columns, a text value, a loader, a recorded command
// trail and an AddNode that makes the missing levels of a path.
class TestNode : public MDomainObjectImplDefault {
public:
    TestNode(const char* name, NodeRef parent) : MDomainObjectImplDefault(name, parent) {}

    Core::MString GetColumn(Core::MString column) override {
        std::lock_guard hold(guard);
        const auto found = columns.find(std::string(column.view()));
        if (found != columns.end()) return Core::MString(found->second.c_str());
        if (column == Core::MString("Name")) return GetName();
        return Core::MString("");
    }
    void Command(Core::MString command, Core::MString argument) override {
        std::lock_guard hold(guard);
        commands.push_back(std::string(command.view()) + ":" + std::string(argument.view()));
    }
    void LoadChildren(bool now) override {
        {
            std::lock_guard hold(guard);
            loads.push_back(now);
        }
        if (loader) loader(*this, now);
    }
    void LoadDetails() override {
        std::lock_guard hold(guard);
        ++detailLoads;
    }
    Core::MString GetValue() override {
        std::lock_guard hold(guard);
        return value;
    }
    void SetValue(Core::MString text) override {
        std::lock_guard hold(guard);
        value = text;
    }
    using MDomainObjectImplDefault::GetValue;
    using MDomainObjectImplDefault::SetValue;
    NodeRef AddNode(Core::MPathString path, Core::MString text) override;

    void SetColumn(const std::string& column, const std::string& text) {
        std::lock_guard hold(guard);
        columns[column] = text;
    }
    std::vector<std::string> Commands() {
        std::lock_guard hold(guard);
        return commands;
    }
    std::vector<bool> Loads() {
        std::lock_guard hold(guard);
        return loads;
    }

    std::function<void(TestNode&, bool)> loader;
    int detailLoads = 0;

private:
    std::mutex guard;
    std::map<std::string, std::string> columns;
    std::vector<std::string> commands;
    std::vector<bool> loads;
    Core::MString value{""};
};

using TestNodeRef = Core::MReference<TestNode>;

// A new node below parent (a root for a null parent).
inline TestNodeRef Make(const char* name, NodeRef parent = NodeRef()) { return TestNodeRef(new TestNode(name, parent)); }

inline NodeRef TestNode::AddNode(Core::MPathString path, Core::MString text) {
    NodeRef node(GetReference());
    for (int i = 0; i < path.GetDepth(); ++i) {
        const Core::MString level = path.GetLevel(i);
        NodeRef child = node->FindChild(level);
        if (!child.IsValid()) child = Make(std::string(level.view()).c_str(), node);
        node = child;
    }
    node->SetValue(text);
    return node;
}

// The names of a list's objects, joined by ",".
template <class List>
std::string Names(const Core::MReference<List>& list) {
    std::string text;
    for (int i = 0; i < list->Count(); ++i) {
        if (i > 0) text += ",";
        auto element = list->Get(i);
        text += element.IsValid() ? std::string(element.GetObject()->GetName().view()) : "<null>";
    }
    return text;
}

// An observer that records "U:<source>" and "R:<source>" with its own tag in
// a shared trail, and can be made to fail or to act during a notice.
class RecordingObserver : public IDomainObserver {
public:
    RecordingObserver(std::string tag, std::vector<std::string>* trail) : tag(std::move(tag)), trail(trail) {}

    void Update(NodeRef source) override { Hear("U", source); }
    void Remove(NodeRef source) override { Hear("R", source); }

    std::function<void()> during;
    bool fail = false;

private:
    void Hear(const char* kind, const NodeRef& source) {
        {
            std::lock_guard hold(Guard());
            trail->push_back(tag + kind + ":" + std::string(source->GetName().view()));
        }
        if (during) during();
        if (fail) Core::Raise(11111111, "observer failed");
    }
    static std::mutex& Guard() {
        static std::mutex guard;
        return guard;
    }

    std::string tag;
    std::vector<std::string>* trail;
};

inline Core::MReference<RecordingObserver> Recorder(const std::string& tag, std::vector<std::string>* trail) {
    return Core::MReference<RecordingObserver>(new RecordingObserver(tag, trail));
}

}  // namespace ViewTest
