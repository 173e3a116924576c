// The loop over lists whose elements may leave during the visit.
#include "Container/MListImplVector.h"
#include "IndexWalk.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

using NodeList = Core::MReference<Core::IList<NodeRef>>;

// A list that loses its first element when it is counted for the second time,
// as when another party shortens it between the start and the first visit.
class ShrinkingList : public Core::MListImplVector<NodeRef> {
public:
    int Count() override {
        if (++counted == 2) RemoveAt(0);
        return MListImplVector<NodeRef>::Count();
    }
    int counted = 0;
};

NodeList ListOf(std::initializer_list<const char*> names, Core::MListImplVector<NodeRef>* list) {
    NodeList handle(list);
    for (const char* name : names) handle->Add(Make(name));
    return handle;
}

}  // namespace

TEST(IndexWalk, AnElementLeavingDuringItsVisitDoesNotHideItsSuccessor) {
    NodeList list = ListOf({"a", "b", "c"}, new Core::MListImplVector<NodeRef>);
    std::vector<std::string> seen;
    IndexWalk(list, [&](const NodeRef& node) {
        seen.push_back(std::string(node->GetName().view()));
        if (node->GetName() == Core::MString("b")) list->Remove(node);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(IndexWalk, ElementsAppendedDuringTheWalkAreVisitedAndFalseStops) {
    NodeList list = ListOf({"a"}, new Core::MListImplVector<NodeRef>);
    std::vector<std::string> seen;
    IndexWalk(list, [&](const NodeRef& node) {
        seen.push_back(std::string(node->GetName().view()));
        if (list->Count() < 3) list->Add(Make("more"));
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "more"}));
}

TEST(IndexWalk, AListShorterAtTheFirstVisitStartsAgainAtZero) {
    NodeList list = ListOf({"a", "b", "c"}, new ShrinkingList);
    std::vector<std::string> seen;
    IndexWalk(list, [&](const NodeRef& node) { seen.push_back(std::string(node->GetName().view())); });
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
}
