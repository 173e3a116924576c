/*
 * Shows part of an object tree as indented entries of a combo box and the address of the selected
 * object in its edit field. The root and its children stay listed, while deeper objects appear
 * only along the path to the parent view's current object. A pick by the user goes through
 * OnSelect to the parent view; DoSelect swaps the old path's entries for the new ones with
 * DoRemove and DoUpdate. entries_ and objects_ mirror each other and hold pointers to items the
 * combo box's model owns.
 */
#include "MTreeCombo.h"

#include "ControlEvents.h"
#include "Container/MListImplVector.h"
#include "IO/MPathString.h"
#include "IO/MURLString.h"
#include "IndexWalk.h"
#include "ItemRoles.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "QtText.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

#include <cerrno>

namespace {

// The separator of addresses: "/" on this platform, for every scheme.
const Core::MString kSeparator("/");
const Core::MString kSchemeMark("://");
const Core::MString kSourcesFile("sources.xml/");

// The number of objects on object's path: to the top, or only the unbroken
// run of ancestors of its own class.
int PathLength(const NodeRef& object, bool sameKind) { return object->GetPath(sameKind, NodeRef())->Count(); }

int IndentOf(QStandardItem* entry) { return entry->data(ItemRole::Indent).toInt(); }

bool EndsWith(const Core::MString& text, const Core::MString& tail) {
    // The length is compared first, so Right is not asked for a negative position.
    return text.Length() >= tail.Length() && text.Right(text.Length() - tail.Length()) == tail;
}

// Null when the combo box has been given a model of another kind; InsertComboItem refuses that
// case.
QStandardItemModel* ModelOf(QComboBox* combo) { return qobject_cast<QStandardItemModel*>(combo->model()); }

// The combo box takes a chain's changes as one: no signals, no repaints.
class UpdateBracket {
public:
    // Signals stay blocked until after repaints are allowed again, as the member blocker is
    // destroyed after the destructor's body.
    explicit UpdateBracket(QComboBox* combo) : combo_(combo), quiet_(combo) { combo_->setUpdatesEnabled(false); }
    ~UpdateBracket() { combo_->setUpdatesEnabled(true); }

private:
    QComboBox* combo_;
    QSignalBlocker quiet_;
};

}  // namespace

// The returned item belongs to the combo box's model and is valid until it is removed or the box
// is cleared.
QStandardItem* InsertComboItem(QComboBox* combo, int position) {
    return Core::Guarded(98642053, [&] {
        RequireMainThread(91758543);
        if (combo == nullptr || ModelOf(combo) == nullptr) Core::Raise(71661083, "null target");
        const QSignalBlocker quiet(combo);
        // The combo box would make a first entry current by itself; nothing
        // is selected until the view selects it.
        const bool noneSelected = combo->currentIndex() < 0;
        combo->insertItem(position, QString());
        if (noneSelected) combo->setCurrentIndex(-1);
        return ModelOf(combo)->item(position);
    });
}

MTreeCombo::MTreeCombo(QComboBox* combo) : combo_(combo) {
    Core::Guarded(97494675, [&] {
        RequireMainThread(52132850);
        if (combo_ == nullptr) Core::Raise(71661083, "null target");
        events_ = std::make_unique<QObject>();
        // activated fires only for a choice by the user, so setCurrentIndex in DoSelect does not
        // lead back into OnSelect.
        QObject::connect(combo_, &QComboBox::activated, events_.get(),
                         [this](int) { ControlEvents::Quietly([&] { OnSelect(); }); });
    });
}

MTreeCombo::~MTreeCombo() { events_.reset(); }

QStandardItem* MTreeCombo::EntryOf(const NodeRef& object) const {
    const auto found = entries_.find(object->GetId32());
    return found == entries_.end() ? nullptr : found->second;
}

NodeRef MTreeCombo::ObjectOf(QStandardItem* entry) const {
    const auto found = objects_.find(entry);
    return found == objects_.end() ? NodeRef() : found->second;
}

// Compares identity: an equal but separate object is not the root.
bool MTreeCombo::IsRoot(const NodeRef& object) {
    const NodeRef root = GetRoot();
    return object.IsValid() && root.IsValid() && object.GetReference() == root.GetReference();
}

QStandardItem* MTreeCombo::SelectedEntry() const {
    const int index = combo_->currentIndex();
    return index < 0 ? nullptr : ModelOf(combo_)->item(index);
}

void MTreeCombo::DoUpdate(NodeRef object) {
    Core::Guarded(37677686, [&] {
        RequireMainThread(81405416);
        if (!object.IsValid()) Core::Raise(48089208, "null source");
        MViewImplDefault::DoUpdate(object);
        const NodeRef root = GetRoot();
        if (!root.IsValid()) return;
        const NodeRef current = GetParent()->GetCurrent();
        // With a root path of 1 a child has 2, and 2 - 1 - 1 = 0 lets it in; a grandchild gives 1
        // and is taken only when it lies on the path of the parent view's current object.
        if (PathLength(object, true) - PathLength(root, false) - 1 > 0) {
            if (!current.IsValid() || !current->GetPath(false, NodeRef())->Contains(object)) return;
        }
        QStandardItem* entry = EntryOf(object);
        if (entry == nullptr) {
            const NodeRef parent = object->GetParent();
            if (parent.IsValid() && !IsRoot(object)) {
                // The parent must be listed already, so updates have to come from the top down.
                QStandardItem* parentEntry = EntryOf(parent);
                if (parentEntry == nullptr)
                    Core::Raise(54700466, "Cannot find parent (make sure root is not filtered)");
                // The entry goes behind the siblings that directly follow the parent: with indents
                // 0, 1, 1 a third child of the first entry lands in row 3.
                const int siblingIndent = IndentOf(parentEntry) + 1;
                int position = parentEntry->row() + 1;
                while (position < combo_->count() && IndentOf(ModelOf(combo_)->item(position)) == siblingIndent) ++position;
                entry = InsertComboItem(combo_, position);
            } else {
                entry = InsertComboItem(combo_, combo_->count());
            }
            // With a root path of 1 the root gets indent 0 and its children 1. The value must be
            // stored, since later insertions search by it.
            entry->setData(PathLength(object, false) - PathLength(root, true), ItemRole::Indent);
            entry->setData(object->GetId32(), ItemRole::ObjectId);
            entries_[object->GetId32()] = entry;
            objects_[entry] = object;
        }
        // Also reached for an entry that exists already, which is refreshed in place and not
        // moved.
        const int image = ImageNumber(object->GetColumn("Icon"));
        entry->setText(ToQt(object->GetColumn("Name")));
        entry->setData(image, ItemRole::ImageIndex);
        entry->setData(image + 1, ItemRole::SelectedIndex);
    });
}

void MTreeCombo::DoRemove(NodeRef object) {
    Core::Guarded(76295650, [&] {
        RequireMainThread(55750687);
        if (!object.IsValid()) Core::Raise(66377112, "null source");
        if (!GetRoot().IsValid()) return;
        QStandardItem* entry = EntryOf(object);
        if (entry == nullptr) return;
        // The maps let go of the entry before removeItem deletes it; entry is still needed for its
        // row until then.
        entries_.erase(object->GetId32());
        objects_.erase(entry);
        const QSignalBlocker quiet(combo_);
        // Read before the removal, which shifts the current index.
        const bool wasSelected = entry->row() == combo_->currentIndex();
        combo_->removeItem(entry->row());
        if (wasSelected) combo_->setCurrentIndex(-1);  // no neighbour is chosen in its place
    });
}

void MTreeCombo::Clear() {
    Core::Guarded(19672450, [&] {
        RequireMainThread(52398983);
        const QSignalBlocker quiet(combo_);
        combo_->clear();
        entries_.clear();
        objects_.clear();
    });
}

// The list holds one object at most, and is empty when nothing is selected.
NodeListRef MTreeCombo::GetSelected() {
    return Core::Guarded(99971325, [&] {
        RequireMainThread(39594571);
        Core::MReference<Core::IList<NodeRef>> selected(new Core::MListImplVector<NodeRef>);
        const NodeRef object = ObjectOf(SelectedEntry());
        if (object.IsValid()) selected->Add(object);
        return NodeListRef(selected);
    });
}

void MTreeCombo::OnSelect() {
    Core::Guarded(24969197, [&] {
        RequireMainThread(29490626);
        const NodeRef picked = ObjectOf(SelectedEntry());
        if (picked.IsValid() && GetParent().IsValid()) GetParent()->SetCurrent(picked);
        // Looked up again because SetCurrent may lead back into DoSelect, which removes and adds
        // entries; the address must follow what is selected afterwards.
        const NodeRef shown = ObjectOf(SelectedEntry());
        if (shown.IsValid()) ShowAddress(shown);
    });
}

// The parent view's current object must already have object on its path, since DoUpdate passes
// over deeper steps otherwise and the search below then raises.
void MTreeCombo::DoSelect(NodeRef object) {
    Core::Guarded(62412488, [&] {
        RequireMainThread(96243310);
        if (!object.IsValid()) Core::Raise(87294300, "null source");
        {
            const UpdateBracket bracket(combo_);
            const NodeListRef chain = object->GetPath(true, NodeRef());
            if (lastSelected_.IsValid()) {
                const NodeListRef old = lastSelected_->GetPath(true, NodeRef());
                // The start index spares the root and its children. Going from root, A, B, C to
                // root, A, D with a root path of 1, it starts at 2 and removes B and C.
                for (int i = PathLength(GetRoot(), true) + 1; i < old->Count(); ++i)
                    if (!chain->Contains(old->Get(i))) DoRemove(old->Get(i));
            }
            // The path runs from the top down, so each step finds its parent's entry in place.
            IndexWalk(chain, [&](const NodeRef& step) { DoUpdate(step); });
            QStandardItem* entry = EntryOf(object);
            if (entry == nullptr) Core::Raise(16529928, "Cannot find object");
            combo_->setCurrentIndex(entry->row());
            // Remembered only after the selection worked, as the next call clears away this
            // object's path.
            lastSelected_ = object;
        }
        // Outside the bracket, so the edit field changes with repaints and signals on again.
        const NodeRef shown = ObjectOf(SelectedEntry());
        if (shown.IsValid()) ShowAddress(shown);
    });
}

void MTreeCombo::ShowAddress(const NodeRef& object) {
    address_ = "";
    const NodeListRef path = object->GetPath(true, NodeRef());
    for (int i = 0; i < path->Count(); ++i) {
        if (i > 0 && address_.Length() > 2 && !EndsWith(address_, kSchemeMark) && !EndsWith(address_, kSeparator))
            address_ += kSeparator;
        address_ += path->Get(i)->GetName();
    }
    const int sources = address_.Pos(kSourcesFile);
    // Drops everything up to and including the mark. In "root/sources.xml/disk/x" it is found at
    // 6, and 6 + 12 - 1 = 17 leaves "disk/x".
    if (sources > 0) address_ = address_.Right(sources + kSourcesFile.Length() - 1);
    const Core::MPathString shown{Core::MString(Core::MURLString(address_))};
    // Has an effect only on an editable combo box; the selected entry stays as it is.
    combo_->setEditText(ToQt(shown));
}
