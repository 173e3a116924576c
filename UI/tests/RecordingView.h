// A view without a control that records what the framework asks of it.
#pragma once

#include "Container/MListImplVector.h"
#include "MViewImplDefault.h"
#include "ViewTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace ViewTest {

// Records "U:<name>" (DoUpdate), "R:<name>" (DoRemove), "E" (DoEndUpdate),
// "S:<name>" (DoSelect), "C" (Clear) and "root:<name>" (SetRoot) in trail.
class RecordingView : public MViewImplDefault {
public:
    void SetRoot(NodeRef root) override {
        trail.push_back("root:" + NameOf(root));
        MViewImplDefault::SetRoot(root);
    }
    void Clear() override { trail.push_back("C"); }
    NodeListRef GetSelected() override {
        Core::MReference<Core::IList<NodeRef>> list(new Core::MListImplVector<NodeRef>);
        if (selected.IsValid()) list->Add(selected);
        return NodeListRef(list);
    }
    void DoUpdate(NodeRef object) override {
        MViewImplDefault::DoUpdate(object);
        trail.push_back("U:" + NameOf(object));
        if (onUpdate) onUpdate(object);
    }
    void DoRemove(NodeRef object) override { trail.push_back("R:" + NameOf(object)); }
    void DoEndUpdate() override { trail.push_back("E"); }
    void DoSelect(NodeRef object) override { trail.push_back("S:" + NameOf(object)); }

    // The number of "U:" entries in the trail.
    int Updates() const {
        int count = 0;
        for (const std::string& entry : trail) count += entry.rfind("U:", 0) == 0;
        return count;
    }

    std::vector<std::string> trail;
    NodeRef selected;
    std::function<void(const NodeRef&)> onUpdate;

private:
    static std::string NameOf(const NodeRef& object) {
        return object.IsValid() ? std::string(object->GetName().view()) : "<null>";
    }
};

using RecordingViewRef = Core::MReference<RecordingView>;

inline RecordingViewRef NewRecordingView() { return RecordingViewRef(new RecordingView); }

// A filter that refuses the objects of one name.
class RefuseName : public IFilter {
public:
    explicit RefuseName(const char* name) : name(name) {}
    bool Accept(NodeRef object) override { return !(object->GetName() == name); }
    Core::MString name;
};

inline FilterRef Refusing(const char* name) { return FilterRef(new RefuseName(name)); }

// Runs f on a new thread and returns the text it raised.
std::string FailureOnWorker(const std::function<void()>& f);

}  // namespace ViewTest
