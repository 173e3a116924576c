// The form's construction, its update cycle and its commands.
#include "FilesForm.h"

#include "ColorTranslator.h"
#include "FilesRules.h"
#include "IO/MPathString.h"
#include "ItemRoles.h"
#include "MFilesPage.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PlaceIcons.h"
#include "QtText.h"
#include "SharedFileObjects.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/ObjectNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

namespace SourcePicker {

namespace {

// The check pictures by state number: an empty box (1), a grey tick through
// a parent (2), a tick (3), a grey cross through a parent (5), a cross (6),
// a cross with its sub-folders (7); 0 and 4 draw nothing.
QImage StatePicture(int state) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // States 0 and 4 still return a full-size transparent picture: the constructor adds one
    // picture per number, and leaving one out would shift the index of those after it.
    if (state == 0 || state == 4) return picture;
    QPainter painter(&picture);
    painter.setPen(QColor(80, 80, 80));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);
    const bool ticked = state == 2 || state == 3;
    // Grey marks a state that comes from a parent, so 2 and 5 share it; of the others a tick is
    // green and a cross red. State 1 gets a colour here too, but no mark is drawn with it.
    const QColor mark = state == 2 || state == 5 ? QColor(150, 150, 150) : ticked ? QColor(0, 128, 0) : QColor(200, 0, 0);
    painter.setPen(QPen(mark, 2));
    if (ticked) {
        painter.drawLine(4, 8, 7, 11);
        painter.drawLine(7, 11, 12, 4);
    } else if (state != 1) {
        painter.drawLine(4, 4, 11, 11);
        painter.drawLine(11, 4, 4, 11);
        // A short stroke below the box tells 7 from the plain cross of 6.
        if (state == 7) painter.drawLine(8, 13, 8, 15);
    }
    return picture;
}

// Copies the list's entries into a vector, so a caller can walk them while the view's own list
// changes. An invalid list gives an empty vector.
std::vector<NodeRef> ObjectsOf(const NodeListRef& list) {
    std::vector<NodeRef> objects;
    if (!list.IsValid()) return objects;
    for (int i = 0; i < list->Count(); ++i) objects.push_back(list->Get(i));
    return objects;
}

// The registry is read at the first call and the answer kept for the life of the process, so a
// later change of the key has no effect until a restart.
bool DebugDetails() {
    static const bool debug = Core::IObjectRegistry::GetInstance()->GetString("config/gui/debug") == "1";
    return debug;
}

}  // namespace

// Builds the widgets, the pictures, the actions and the page, and starts the update timer near the
// end, so that a tick finds all it uses in place. The node views are not made here: the first tick
// does that through the page's SetUp.
TFiles::TFiles() {
    Core::Guarded(76464208, [&] {
        setObjectName("Files");
        setWindowTitle("Select Files");
        resize(760, 480);
        auto* form = new QHBoxLayout(this);
        form->setContentsMargins(0, 0, 0, 0);
        auto* split = Kit::MakeNamed<QSplitter>("Splitter1", this);
        form->addWidget(split);

        tview = Kit::MakeNamed<QTreeWidget>("tview", split);
        tview->setHeaderHidden(true);
        tview->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tview->setIndentation(19);
        split->addWidget(tview);

        auto* right = Kit::MakeNamed<QWidget>("PList", split);
        auto* rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        Panel1 = Kit::MakeNamed<QWidget>("Panel1", right);
        auto* address = new QHBoxLayout(Panel1);
        address->setContentsMargins(4, 0, 4, 0);
        address->addWidget(Kit::MakeNamed<QLabel>("Label1", "Address", Panel1));
        aview = Kit::MakeNamed<ComboBoxEx>("aview", Panel1);
        aview->setEditable(true);
        aview->setMaxVisibleItems(8);
        address->addWidget(aview, 1);
        go = Kit::MakeNamed<QPushButton>("go", "Go", Panel1);
        go->setFlat(true);
        address->addWidget(go);
        Panel1->hide();
        rightLayout->addWidget(Panel1);

        lview = Kit::MakeNamed<QTreeWidget>("lview", right);
        lview->setHeaderLabels({"Name", "Size", "Type", "In Folder", "From", "Sent"});
        lview->setRootIsDecorated(false);
        lview->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lview->setSelectionBehavior(QAbstractItemView::SelectRows);
        lview->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lview->header()->resizeSection(0, 200);
        for (const auto& [column, width] : {std::pair{1, 80}, {2, 80}, {3, 160}, {4, 150}, {5, 120}})
            lview->header()->resizeSection(column, width);
        // Only mail items fill these; other folders show without them.
        for (int column : {3, 4, 5}) lview->headerItem()->setData(column, ItemRole::HidesWhenEmpty, true);
        rightLayout->addWidget(lview, 1);
        split->addWidget(right);
        split->setSizes({217, 540});
        sort = new Kit::SortController(lview);

        // Eight pictures go in from 0 to 7, so that a picture's index equals its state number.
        for (int state = 0; state < 8; ++state) state_icons.Add(StatePicture(state));
        AddPlaceIcons(file_icons);
        // A view does not take ownership of its item delegate, so the form keeps both. They point
        // at the two image lists, which are declared before them in the class and therefore
        // destroyed after them.
        listImages_ = std::make_unique<ViewItemDelegate>(&file_icons, &state_icons);
        treeImages_ = std::make_unique<ViewItemDelegate>(&file_icons, &state_icons);
        lview->setItemDelegate(listImages_.get());
        tview->setItemDelegate(treeImages_.get());

        // With this policy the popup menu is made of the list's own actions, so adding an action
        // to the list is enough to put it in the menu, in the order of the calls below.
        lview->setContextMenuPolicy(Qt::ActionsContextMenu);
        const auto action = [&](const char* name, const char* caption, QKeySequence key) {
            auto* made = new QAction(caption, lview);
            made->setObjectName(name);
            made->setShortcut(key);
            made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            lview->addAction(made);
            return made;
        };
        Open1 = action("Open1", "Open", QKeySequence());
        // Hidden, it takes no place in the menu, while its handler stays connected.
        Open1->setVisible(false);
        Refresh1 = action("Refresh1", "Refresh", QKeySequence(Qt::Key_F5));
        // F5 refreshes from anywhere on the page, the tree included, as a
        // form's popup shortcuts do; Insert and Delete stay the list's keys,
        // which the address field needs for itself.
        addAction(Refresh1);
        Include1 = action("Include1", "Select", QKeySequence(Qt::Key_Insert));
        Deselect1 = action("Deselect1", "Deselect", QKeySequence(Qt::Key_Delete));
        connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
        connect(Refresh1, &QAction::triggered, this, [this] { Refresh1Click(); });
        connect(Include1, &QAction::triggered, this, [this] { Include1Click(); });
        connect(Deselect1, &QAction::triggered, this, [this] { Deselect1Click(); });
        connect(go, &QPushButton::clicked, this, [this] { goClick(); });
        connect(aview->lineEdit(), &QLineEdit::returnPressed, this, [this] { goClick(); });

        Icons = Kit::MakeNamed<QWidget>("Icons", this);
        PageIcon = Kit::MakeNamed<QLabel>("PageIcon", Icons);
        PageIcon->setPixmap(Kit::Picture("folder", 24));
        Icons->hide();
        Button1 = Kit::MakeNamed<QPushButton>("Button1", "StressTest", this);
        Button1->hide();
        connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

        // What brings the update timer back to its fast pace.
        for (QTreeWidget* view : {tview, lview}) {
            QAbstractItemModel* rows = view->model();
            connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { Stir(); });
            connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { Stir(); });
            connect(rows, &QAbstractItemModel::dataChanged, this, [this] { Stir(); });
            connect(view, &QTreeWidget::itemSelectionChanged, this, [this] { Stir(); });
            // Mouse presses and wheel turns over an item view are delivered to its viewport, so
            // the filter has to sit there and not on the view.
            view->viewport()->installEventFilter(this);
        }
        // The form filters its own events as well, because its Show event is what restarts the
        // timer that updateTimer stops on a page out of sight.
        installEventFilter(this);
        aview->installEventFilter(this);
        ShareWithFiles(tview, lview, &file_icons);
        UiCommon::TranslateColors(this);
        page_ = Core::MReference<MFilesPage>(new MFilesPage(this));

        update = Kit::MakeNamed<QTimer>("update", this);
        update->setInterval(kShownTick);
        connect(update, &QTimer::timeout, this, [this] { updateTimer(); });
        update->start();
        // Created but not started: Button1Click switches it on and off.
        Timer1 = Kit::MakeNamed<QTimer>("Timer1", this);
        Timer1->setInterval(10);
        connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    });
}

// The page is reference-counted and can outlive the form, for instance through the registry or a
// call still queued for the main thread. Detach therefore takes it out of the observers and
// empties its views while the form's widgets still exist.
TFiles::~TFiles() {
    Core::GuardedNoThrow(48120573, [&] {
        FilesFormClosed();
        update->stop();
        Timer1->stop();
        if (page_.IsValid()) page_->Detach();
    });
}

Core::MReference<MFilesPage> TFiles::Page() const { return page_; }

// One tick of the form. The first tick builds the views and comes before the visibility test, so a
// hidden page gets them too. Later ticks do the regular work and then choose the pace of the next
// one.
void TFiles::updateTimer() {
    if (!page_.IsValid()) return;
    if (page_->setupPending) {
        // Cleared before SetUp runs, so a setup that fails or is entered again through the event
        // loop is not repeated on the next tick.
        page_->setupPending = false;
        Kit::RunHandler(72258348, [&] { page_->SetUp(); });
        return;
    }
    // A page out of sight has nothing to do: its Show starts the timer again
    // (Stir), and what came meanwhile is applied then.
    if (!UiCommon::PageIsVisible(this)) {
        update->stop();
        return;
    }
    Kit::RunHandler(72258348, [&] { RegularWork(); });
    // A page on screen where nothing has changed for a while waits for a
    // change, looking five times less often. A change of the views' rows or
    // of the selection, or the person's hand on the page, brings the fast
    // pace back.
    if (!changed_.exchange(false)) {
        // The count stops at kCalmAfter: 25 quiet ticks of 20 ms make 500 ms, after which the
        // interval becomes 100 ms. The flag is read and cleared in one step after the regular
        // work, so rows changed by that work itself also count as a change.
        calmTicks_ = std::min(calmTicks_ + 1, kCalmAfter);
    } else {
        calmTicks_ = 0;
    }
    const int interval = calmTicks_ < kCalmAfter ? kShownTick : kCalmTick;
    // Setting the interval of a running timer restarts its countdown, so it is done only when the
    // value differs.
    if (update->interval() != interval) update->setInterval(interval);
}

// Also wakes a timer that updateTimer has stopped. A timer already running at the fast pace is
// left alone: starting it again would reset its countdown, and changes arriving less than 20 ms
// apart could hold the tick back for as long as they last. Call it on the form's thread, as it
// touches the timer.
void TFiles::Stir() {
    changed_ = true;
    calmTicks_ = 0;
    if (!update->isActive() || update->interval() != kShownTick) update->start(kShownTick);
}

bool TFiles::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            Stir();
            break;
        default:
            break;
    }
    // The base class lets the event through, so the filter only watches and the widgets still get
    // their input.
    return QWidget::eventFilter(watched, event);
}

// The order matters: the nodes' updates come first, so that sorting and the details text work on
// the rows as they are after this tick's changes.
void TFiles::RegularWork() {
    ApplyPendingViews();
    sort->Resort();
    PublishDetails();
}

// Carries out what the page's ShowBackupTree and ShowRestoreTree left behind: they set the root,
// refreshPending and shownNext, and the views follow here. The node is made current only after
// DoUpdate, when the queued changes have been applied to the views. It is then cleared, so later
// ticks do not take the selection back from the person.
void TFiles::ApplyPendingViews() {
    MFilesPage& page = *page_;
    if (page.refreshPending.exchange(false) && page.viewHandler.IsValid()) {
        page.viewHandler->Refresh();
        Core::IObjectRegistry::GetInstance()->SetString(page.PagePath() + "/search_refresh", "");
    }
    if (page.viewHandler.IsValid()) page.viewHandler->DoUpdate();
    if (page.shownNext.IsValid() && page.viewHandler.IsValid()) {
        page.viewHandler->SetCurrent(page.shownNext);
        page.shownNext = NodeRef();
    }
}

void TFiles::PublishDetails() {
    MFilesPage& page = *page_;
    const auto identity = [](const void* item) { return static_cast<int>(reinterpret_cast<uintptr_t>(item)); };
    const QList<QTreeWidgetItem*> rows = lview->selectedItems();
    // A cheap key from the number of selected rows, the first of them and the tree's current item.
    // While it stays the same the tick ends here, without building the text or writing the
    // registry. With no row selected the first item is null and adds 0.
    const int key = rows.size() % 456432 + identity(rows.value(0)) % 323124 +
                    identity(tview->currentItem()) % 9048297;
    if (key == page.selectionKey || !page.listView.IsValid() || !page.treeView.IsValid()) return;
    page.selectionKey = key;
    std::vector<NodeRef> selected = ObjectsOf(page.listView->GetSelected());
    // With nothing selected in the list, the details describe the node selected in the tree.
    if (selected.empty()) selected = ObjectsOf(page.treeView->GetSelected());
    const bool debug = selected.size() == 1 && DebugDetails();
    Core::IObjectRegistry::GetInstance()->SetString(page.PagePath() + "/details_string",
                                                    DetailsText(selected, debug).c_str());
}

template <class Test>
void TFiles::SendState(Test&& passes) {
    // Before the first tick has run SetUp there is no list view, and the command does nothing.
    if (!page_.IsValid() || !page_->listView.IsValid()) return;
    // The rows' objects now: a command may take rows out of the list.
    for (const NodeRef& object : ObjectsOf(page_->listView->GetSelected())) {
        if (!object.IsValid()) continue;
        // A state text that is not a number counts as 0 here, so such a row passes the test of
        // Include1Click and fails that of Deselect1Click.
        if (passes(StateNumber(object->GetColumn("StateIcon")))) object->Command("state", "");
    }
}

void TFiles::Include1Click() {
    // Both commands send the same "state" and differ only in the rows they let through. A row at 1
    // (empty box) gets it from Select and not from Deselect; a row at 3 (tick) the other way
    // round. The value -1 is left out by both.
    Kit::RunHandler(18350261, [&] { SendState([](int state) { return state != -1 && state < 2; }); });
}

void TFiles::Deselect1Click() {
    Kit::RunHandler(60917342, [&] { SendState([](int state) { return state > 1; }); });
}

void TFiles::Refresh1Click() {
    Kit::RunHandler(28463019, [&] {
        // The place or folder whose entries the list shows.
        if (!page_.IsValid() || !page_->listView.IsValid()) return;
        const NodeRef current = page_->listView->GetRoot();
        if (!current.IsValid()) return;
        // The old entries go first and the event loop runs before the reload, which gives due
        // timers and queued calls, the update tick among them, a chance to act on the removal. The
        // local reference keeps the node alive meanwhile, even if the views move to another root.
        current->UnloadChildren();
        QCoreApplication::processEvents();
        current->LoadChildren(true);
        QCoreApplication::processEvents();
    });
}

void TFiles::Open1Click() {
    Kit::RunHandler(39581026, [&] {
        const NodeRef current = page_->listView.IsValid() ? page_->listView->GetCurrent() : NodeRef();
        if (current.IsValid()) current->Command("open", "");
    });
}

void TFiles::goClick() {
    Kit::RunHandler(41878675, [&] {
        // The views first: the root of a job bound a moment ago is still
        // queued, and a refresh still due would forget the node found.
        if (page_->viewHandler.IsValid()) ApplyPendingViews();
        const NodeRef root = page_->viewHandler.IsValid() ? page_->viewHandler->GetRoot() : NodeRef();
        // A missing root is raised as an error, whereas an address that leads nowhere just leaves
        // the views as they are.
        if (!root.IsValid()) Core::Raise(41531755, "no root");
        const NodeRef found = FindAddress(root, FromQt(aview->currentText()));
        if (!found.IsValid()) return;
        // The search may have loaded further levels of nodes. Their queued updates are applied
        // first, so that the views know the node before it is made current.
        page_->viewHandler->DoUpdate();
        page_->viewHandler->SetCurrent(found);
    });
}

void TFiles::Button1Click() {
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
}

void TFiles::Timer1Timer() {
    // The phase flips every five ticks: ticks 0 to 4 collapse and deselect the tree's items, 5 to
    // 9 expand and select them, 10 to 14 collapse them again. At 10 ms a tick that is a change
    // every 50 ms.
    const bool phase = (stressTicks_ / 5) % 2 == 1;
    for (QTreeWidgetItemIterator it(tview); *it != nullptr; ++it) {
        (*it)->setExpanded(phase);
        (*it)->setSelected(phase);
    }
    ++stressTicks_;
}

}  // namespace SourcePicker
