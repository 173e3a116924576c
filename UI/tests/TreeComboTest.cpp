// The tree combo: the chain to the current object in an indented list.
#include "ItemRoles.h"
#include "MTreeCombo.h"
#include "MViewHandlerImpl.h"
#include "RecordingView.h"

#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// Drives a tree combo through a view handler and checks the list, the edit text and the failure
// texts. The handler gets the root and the current object and passes them to the view, which fills
// the QComboBox. A pick in the combo travels the other way, up to the handler. The tests read
// entries back with their indents, so "A2:3" is an object three levels below the root. Most tests
// call Settle first, because the list is compared after the handler's DoUpdate.
class TreeCombo : public ::testing::Test {
protected:
    TreeCombo() {
        // An editable combo returns its edit text from currentText, so an address such as "Root/A"
        // can show although no entry has that caption.
        combo.setEditable(true);
        handler->AddView(view);
        a1 = Make("A1", a);
        a2 = Make("A2", a1);
    }

    // The entries as "name:indent", joined by ",".
    std::string Entries() {
        std::string text;
        // A QComboBox starts with a QStandardItemModel, so the cast holds as long as nobody sets
        // another model.
        auto* model = qobject_cast<QStandardItemModel*>(combo.model());
        for (int i = 0; i < combo.count(); ++i) {
            if (i > 0) text += ",";
            text += combo.itemText(i).toStdString() + ":" + std::to_string(model->item(i)->data(ItemRole::Indent).toInt());
        }
        return text;
    }

    void Settle() {
        handler->SetRoot(r);
        handler->DoUpdate();
    }

    // Order matters here: the view takes the address of the combo, which must therefore be built
    // first and destroyed last, and each node needs its parent before it.
    QComboBox combo;
    Core::MReference<MTreeCombo> view{new MTreeCombo(&combo)};
    Core::MReference<MViewHandlerImpl> handler{new MViewHandlerImpl};
    TestNodeRef r = Make("Root");
    TestNodeRef a = Make("A", r);
    TestNodeRef b = Make("B", r);
    TestNodeRef a1;
    TestNodeRef a2;
};

}  // namespace

TEST_F(TreeCombo, ShowsTheChainToTheCurrentObjectOnly) {
    Settle();
    EXPECT_EQ(Entries(), "Root:0,A:1,B:1");
    EXPECT_EQ(view->GetSelected()->Count(), 0);

    handler->SetCurrent(a2);
    // The chain goes in right below A, ahead of A's sibling B. Moving to B later takes A1 and A2
    // out again, which puts B back at index 2.
    EXPECT_EQ(Entries(), "Root:0,A:1,A1:2,A2:3,B:1");
    EXPECT_TRUE(view->GetCurrent() == NodeRef(a2));
    EXPECT_EQ(combo.currentText().toStdString(), "Root/A/A1/A2");

    handler->SetCurrent(b);
    EXPECT_EQ(Entries(), "Root:0,A:1,B:1");
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST_F(TreeCombo, UpdatesOffTheChainChangeNothing) {
    Settle();
    handler->SetCurrent(a2);
    TestNodeRef side = Make("side", a);
    a->SetColumn("Icon", "");
    view->Update(side);
    // A is on the chain, so its entry is refreshed in place; the empty icon reads as image -1 and
    // selected image 0.
    view->Update(a);
    EXPECT_EQ(Entries(), "Root:0,A:1,A1:2,A2:3,B:1");
    auto* entry = qobject_cast<QStandardItemModel*>(combo.model())->item(1);
    EXPECT_EQ(entry->data(ItemRole::ImageIndex).toInt(), -1);
    EXPECT_EQ(entry->data(ItemRole::SelectedIndex).toInt(), 0);
    view->Remove(a1);  // only its own entry goes
    EXPECT_EQ(Entries(), "Root:0,A:1,A2:3,B:1");
}

TEST_F(TreeCombo, APickGoesToTheParentViewAndShowsTheAddress) {
    Settle();
    combo.setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which stands for a user's pick, so the test
    // emits it.
    emit combo.activated(1);
    EXPECT_TRUE(handler->GetCurrent() == NodeRef(a));
    EXPECT_EQ(combo.currentText().toStdString(), "Root/A");
}

TEST_F(TreeCombo, AddressesDropTheSchemeAndTheSourcesFile) {
    // Each row is a chain of names from root to current object, with the address expected. A part
    // "/" adds no second slash: "/" and "home" give "/home".
    const std::vector<std::pair<std::vector<const char*>, std::string>> table = {
        {{"file://", "C:", "Data"}, "C:/Data"},
        {{"file://", "/", "home", "ann"}, "/home/ann"},
        {{"file://", "/media/ann/STICK", "backup"}, "/media/ann/STICK/backup"},
        {{"root", "sources.xml", "file://", "/", "srv"}, "/srv"},
    };
    for (const auto& [names, address] : table) {
        TestNodeRef top = Make(names[0]);
        NodeRef node = top;
        for (size_t i = 1; i < names.size(); ++i) node = Make(names[i], node);
        QComboBox box;
        box.setEditable(true);
        Core::MReference<MTreeCombo> combo(new MTreeCombo(&box));
        Core::MReference<MViewHandlerImpl> page(new MViewHandlerImpl);
        page->AddView(combo);
        page->SetRoot(top);
        page->DoUpdate();
        page->SetCurrent(node);
        EXPECT_EQ(box.currentText().toStdString(), address);
    }
}

TEST_F(TreeCombo, FailuresLeaveTheSelectionAsItWas) {
    Settle();
    handler->SetCurrent(b);
    const std::string missing = FailureText([&] { view->DoSelect(a2); });  // off the current chain
    EXPECT_TRUE(Holds(missing, "62412488,16529928,Cannot find object[MTID:")) << missing;
    EXPECT_TRUE(view->GetCurrent() == NodeRef(b));

    handler->SetCurrent(a2);
    // With A filtered out, its child A1 on the chain finds no parent entry, and the refresh fails
    // instead of showing a gap.
    view->AddFilter(Refusing("A"));
    const std::string text = FailureText([&] { view->Refresh(); });
    EXPECT_TRUE(Holds(text, "54700466,Cannot find parent (make sure root is not filtered)[MTID:")) << text;
    EXPECT_TRUE(Holds(FailureText([&] { view->DoSelect(NodeRef()); }), "62412488,87294300,null source[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->DoUpdate(NodeRef()); }), "37677686,48089208,null source[MTID:"));
    EXPECT_TRUE(Holds(FailureText([] { MTreeCombo other(nullptr); }), "97494675,71661083,null target[MTID:"));
    EXPECT_TRUE(Holds(FailureText([] { InsertComboItem(nullptr, 0); }), "98642053,71661083,null target[MTID:"));
}

TEST_F(TreeCombo, AWorkerIsRefusedAndNothingChanges) {
    Settle();
    // DoSelect(a2) would fail on the main thread too, as a2 is off the chain; the thread message
    // shows that the thread is checked before the lookup.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"37677686,81405416,", [&] { view->DoUpdate(a1); }},  {"76295650,55750687,", [&] { view->DoRemove(a); }},
        {"19672450,52398983,", [&] { view->Clear(); }},       {"99971325,39594571,", [&] { view->GetSelected(); }},
        {"24969197,29490626,", [&] { view->OnSelect(); }},    {"62412488,96243310,", [&] { view->DoSelect(a2); }},
        {"98642053,91758543,", [&] { InsertComboItem(&combo, 0); }},
        {"97494675,52132850,", [&] { MTreeCombo other(&combo); }}};
    for (const auto& [codes, call] : calls) {
        const std::string text = FailureOnWorker(call);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        EXPECT_EQ(text.rfind(codes + "Only main thread allowed[MTID:", 0), 0u) << text;
    }
    EXPECT_EQ(Entries(), "Root:0,A:1,B:1");
}
