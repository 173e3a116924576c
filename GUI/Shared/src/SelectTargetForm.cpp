/*
 * Lets the user pick a folder from a tree loaded from a tree file and returns it as a path or URL.
 * BrowseForTarget reuses or makes the dialog for that file, stores the start path in its state and
 * runs it modally; the answer comes back through selected_path. Two timers do the slow work inside
 * the event loop: the first update tick builds the tree and later ones pass queued changes to the
 * view, while the jump timer selects the start path shortly after the dialog is shown.
 */
#include "SelectTargetForm.h"

#include "DirFilter.h"
#include "FileIcons.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "NodeKind.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "SelectTarget.h"
#include "UIFile.h"
#include "Uitools.h"
#include "ViewItemDelegate.h"
#include "XFSNode.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace {

// Each code goes to a single Raise or Guarded call, so it tells which step failed.
constexpr int kFormNull = 81540385;
constexpr int kRootNotFound = 45320517;
constexpr int kUpdateTimer = 72258348;
constexpr int kBrowse = 30874416;
constexpr int kJumpTo = 62180537;
constexpr int kOk = 15593620;
constexpr int kCreate = 84412093;
// Serves as the node's name in the tree and as the directory's name on disk, so the lookup in
// createClick finds a folder made earlier.
constexpr char kNewFolder[] = "New Folder";
constexpr char kTargetsFile[] = "targets.xml";
// Passes of the view handler that a jump may wait for its node to be shown:
// each pass shows 100 queued nodes.
constexpr int kShowPasses = 1000;

const QColor kFormColour(243, 242, 233);

// One dialog per tree file, kept until the application ends.
std::map<Core::MString, QPointer<TSelectTarget>>& TargetForms() {
    // A QPointer turns null when its dialog is deleted elsewhere, and BrowseForTarget then makes a
    // new one under the same key.
    static std::map<Core::MString, QPointer<TSelectTarget>> forms;
    return forms;
}

// Runs as a Qt post routine while the application object is going down, because widgets must not
// outlive it. Entries that are null already do no harm here.
void DeleteTargetForms() {
    for (auto& [file, form] : TargetForms()) delete form.data();
    TargetForms().clear();
}

// Whether url lies at or below the folder of prefix (both in normal form).
bool Begins(const Core::MString& url, const Core::MString& prefix) {
    // The length test comes first because substr and the index in the next line rely on url being
    // at least as long as prefix.
    if (url.Length() < prefix.Length() || url.view().substr(0, prefix.Length()) != prefix.view()) return false;
    return url.Length() == prefix.Length() || prefix.view().back() == '/' || url.view()[prefix.Length()] == '/';
}

// The URL of a file node in normal form.
Core::MString UrlOf(UIFile& node) { return Core::MURLString(node.GetURL()); }

// Among nodes, the file node whose URL begins target and is longer than
// length, the longest one; length becomes its URL's length.
NodeRef LongestBeginning(const std::vector<NodeRef>& nodes, const Core::MString& target, int& length) {
    NodeRef best;
    for (const NodeRef& node : nodes) {
        UIFile* file = NodeAs<UIFile>(node);
        // Nodes of another kind, such as the groups of the tree file, have no URL to compare.
        if (file == nullptr) continue;
        const Core::MString url = UrlOf(*file);
        if (Begins(target, url) && url.Length() > length) {
            best = node;
            length = url.Length();
        }
    }
    return best;
}

// node and the nodes below it that are loaded already, in pre-order.
void CollectLoaded(const NodeRef& node, std::vector<NodeRef>& into) {
    into.push_back(node);
    if (!node->HasChildren()) return;
    const NodeListRef children = node->GetChildren();
    for (int i = 0; i < children->Count(); ++i) CollectLoaded(children->Get(i), into);
}

// The result is a snapshot and has to be taken again after the node's children were unloaded and
// loaded anew.
std::vector<NodeRef> ChildrenOf(const NodeRef& node) {
    std::vector<NodeRef> children;
    for (int i = 0; i < node->GetChildCount(); ++i) children.push_back(node->GetChild(i));
    return children;
}

}  // namespace

MSelectTargetForm::MSelectTargetForm(TSelectTarget* dialog) : form(dialog) {
    if (form == nullptr) Core::Raise(kFormNull, "form null");
}

TSelectTarget::TSelectTarget(const Core::MString& treeFile) : QDialog(nullptr), treeFile_(treeFile) {
    setObjectName("SelectTarget");
    setWindowTitle("Select Target Location");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(348, 381);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kFormColour);
    setPalette(palette);
    setAutoFillBackground(true);

    Image4 = new QLabel(this);
    Image4->setObjectName("Image4");
    Image4->setGeometry(8, 16, 32, 32);
    Image4->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(32, 32));
    help_text = new Kit::RichLabel(this);
    help_text->setObjectName("help_text");
    help_text->setGeometry(56, 16, 272, 33);
    help_text->setText("Please select the target folder from the tree below and click OK.");
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(56, 56, 272, 2);
    tview = new QTreeWidget(this);
    tview->setObjectName("tview");
    tview->setGeometry(56, 64, 274, 243);
    tview->setHeaderHidden(true);
    tview->setIndentation(19);
    tview->setRootIsDecorated(false);
    tview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tview->setItemDelegate(new ViewItemDelegate(&file_icons, nullptr, tview));
    // Puts eventFilter ahead of the tree's own key handling, which matters while the tree has the
    // focus.
    tview->installEventFilter(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // Uses the size set above: at a height of 381 the panel starts at 347. The buttons' positions
    // count from the panel's corner, not the dialog's.
    Panel1->setGeometry(0, height() - 34, width(), 34);
    create = new QPushButton("Create Folder", Panel1);
    create->setObjectName("create");
    create->setGeometry(56, 0, 105, 25);
    cancel = new QPushButton("Cancel", Panel1);
    cancel->setObjectName("cancel");
    cancel->setGeometry(176, 0, 73, 25);
    ok = new QPushButton("OK", Panel1);
    ok->setObjectName("ok");
    ok->setGeometry(264, 0, 65, 25);
    // Push buttons in a QDialog are auto-default, so Return could click one of them. With that
    // off, Return is left to eventFilter.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    create->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClick(); });
    connect(create, &QPushButton::clicked, this, [this] { createClick(); });
    create->setVisible(treeFile_ == Core::MString(kTargetsFile));

    update = new QTimer(this);
    update->setInterval(100);
    connect(update, &QTimer::timeout, this, [this] { updateTimer(); });
    jumpto = new QTimer(this);
    jumpto->setInterval(300);
    // Fires once for each start. On a first use the update tick is due after 100 ms and builds the
    // tree before the jump, due 300 ms after showing, needs it.
    jumpto->setSingleShot(true);
    connect(jumpto, &QTimer::timeout, this, [this] { jumptoTimer(); });

    // Has to exist before the timers run, since both handlers use it without a test.
    state_ = Core::MReference<MSelectTargetForm>(new MSelectTargetForm(this));
    const Core::MReference<IFileIcons> icons(
        Core::GetObjectRegistry()->Get(Core::RegistryNames::kSharedFileIcons));
    icons->AddImageList(&file_icons);
    update->start();
}

TSelectTarget::~TSelectTarget() {
    Core::GuardedNoThrow(27705398, [&] {
        // Without a first tick there is no view handler and nothing to detach.
        if (!state_->view_handler.IsValid()) return;
        state_->view_handler->SetRoot(NodeRef());
        // Hands the removal of the root to the view now, while the tree widget still exists; the
        // child widgets go only in the base class destructor.
        state_->view_handler->DoUpdate();
    });
}

void TSelectTarget::updateTimer() {
    // Exceptions must not pass through Qt's event loop, so they end here.
    try {
        Core::Guarded(kUpdateTimer, [&] {
            if (state_->needs_setup) BuildTree();
            state_->view_handler->DoUpdate();
        });
    } catch (const Core::Exception&) {
        // Logged with the timer's code; the next tick tries again.
    }
}

void TSelectTarget::BuildTree() {
    MSelectTargetForm& state = *state_;
    // Cleared before the work, so a step that raises does not start the build again on the next
    // tick; later ticks only run DoUpdate on the handler made next.
    state.needs_setup = false;
    state.view_handler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    state.file_session = UIFileSessionRef(new UIFileSession(&file_icons));
    // Only a holder for loading: the tree hangs below it under the tree file's name, and that
    // child becomes the root the user sees.
    const XFSNodeRef root(new XFSNode("root", NodeRef()));
    root->SetSession(state.file_session);
    const Core::MReference<Core::IFileSystem> files =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(""));
    LoadXFS(root, files->OpenStream(Core::MPathString(Core::MString(Core::GetAppPath()) + treeFile_), "r"), treeFile_);
    const NodeRef top = root->FindChild(treeFile_);
    if (!top.IsValid()) Core::Raise(kRootNotFound, "root not found");
    const Core::MReference<MTreeView> tree(new MTreeView(tview));
    tree->HideRoot();
    state.view = ViewRef(tree);
    // The view and its filter are in place before SetRoot, so the first nodes shown already pass
    // the filter.
    state.view_handler->AddView(state.view);
    state.view->AddFilter(FilterRef(new DirFilter));
    state.view->SetName("treeview");
    state.view_handler->SetRoot(top);
    // The queued root has to reach the view before it can be made current.
    state.view_handler->DoUpdate();
    state.view_handler->SetCurrent(top);
}

void TSelectTarget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at each showing, so a dialog that is used again also jumps to its new start path.
    jumpto->start();
}

void TSelectTarget::jumptoTimer() {
    jumpto->stop();
    // Without a start path the selection from the last use stays.
    if (state_->start_path.Length() == 0) return;
    Core::GuardedNoThrow(kJumpTo, [&] { JumpToPath(state_->start_path); });
    // Emptied only after the jump, which reads this very field by reference, and also when the
    // jump failed, so that it is not repeated.
    state_->start_path = "";
}

void TSelectTarget::JumpToPath(const Core::MString& path) {
    if (!state_->view_handler.IsValid()) return;
    const NodeRef root = state_->view_handler->GetRoot();
    if (!root.IsValid()) return;
    const Core::MURLString target(path.Replace('\\', '/'));
    std::vector<NodeRef> loaded;
    // Starting from the deepest node already loaded saves listing the levels above it again.
    CollectLoaded(root, loaded);
    int length = 0;
    NodeRef node = LongestBeginning(loaded, target, length);
    // A folder listed before the wanted local folder was made is listed once
    // more; a path that names nothing on disk leaves the tree as it is.
    const bool onDisk = target.GetType() == Core::MString("file") &&
                        std::filesystem::is_directory(std::string(target.GetPath().view()));
    while (node.IsValid() && !(UrlOf(*NodeAs<UIFile>(node)) == target)) {
        node->LoadChildren(true);
        NodeRef next = LongestBeginning(ChildrenOf(node), target, length);
        if (!next.IsValid() && onDisk) {
            node->UnloadChildren();
            node->LoadChildren(true);
            // The failed search left length as it was, so the new listing is judged by the same
            // measure.
            next = LongestBeginning(ChildrenOf(node), target, length);
        }
        node = next;
    }
    if (!node.IsValid()) return;
    // A node still waiting in the queue cannot be selected, so updating and selecting repeat until
    // the view reports it as selected. The bound ends the wait for a node that never appears, for
    // instance one that is filtered out.
    for (int pass = 0; pass < kShowPasses; ++pass) {
        state_->view_handler->DoUpdate();
        state_->view_handler->SetCurrent(node);
        const NodeListRef selected = state_->view->GetSelected();
        if (selected->Count() > 0 && selected->Get(0).GetReference() == node.GetReference()) break;
    }
    if (QTreeWidgetItem* item = tview->currentItem()) tview->scrollToItem(item);
}

NodeRef TSelectTarget::SelectedFolder() {
    // The view is missing until BuildTree has made it.
    if (!state_->view.IsValid()) return NodeRef();
    const NodeListRef selected = state_->view->GetSelected();
    return selected->Count() > 0 ? selected->Get(0) : NodeRef();
}

void TSelectTarget::okClick() {
    Core::GuardedNoThrow(kOk, [&] {
        const NodeRef node = SelectedFolder();
        // With nothing selected the dialog still closes with 1, and selected_path keeps what it
        // held, such as a folder createClick has just made.
        if (!node.IsValid()) return done(1);
        UIFile* file = NodeAs<UIFile>(node);
        if (file == nullptr) return;  // a group of the tree file names no folder
        const Core::MURLString url(file->GetURL());
        // Local folders are returned as plain paths, other locations as full URLs.
        state_->selected_path = url.GetType() == Core::MString("file") ? Core::MString(url.GetPath()) : Core::MString(url);
        done(1);
    });
}

void TSelectTarget::cancelClick() {
    state_->selected_path = "";
    done(2);
}

void TSelectTarget::createClick() {
    Core::GuardedNoThrow(kCreate, [&] {
        const NodeRef node = SelectedFolder();
        UIFile* file = NodeAs<UIFile>(node);
        if (file == nullptr) return;
        const Core::MURLString url(file->GetURL());
        if (!(url.GetType() == Core::MString("file"))) return;
        // Lists the folder first, so that a "New Folder" already on disk is found by the next
        // line.
        node->LoadChildren(true);
        if (node->FindChild(kNewFolder).IsValid()) return;
        const Core::MString folder = Core::MPathString(url.GetPath()) + Core::MPathString(kNewFolder);
        std::error_code failure;
        // An existing directory is no failure for this call, so a folder that appeared in the
        // meantime is accepted.
        std::filesystem::create_directories(std::string(folder.view()), failure);
        if (failure) {
            UiCommon::cwShowMessage(Core::MString("Unable to create the folder ") + folder + ": " +
                                    failure.message().c_str());
            return;
        }
        state_->selected_path = folder;
        // The empty session is replaced in the constructor by that of the parent, which is known
        // to be a file node here.
        const UIFileRef made(new UIFile(kNewFolder, node, UIFileSessionRef()));
        made->SetFolder(true);
        made->Update(NodeRef());
        // The jump timer selects the new folder later, when update ticks have had time to show it.
        state_->start_path = state_->selected_path;
        jumpto->start();
    });
}

void TSelectTarget::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog by itself and leave selected_path filled; cancelClick
    // empties it.
    if (event->key() == Qt::Key_Escape) return cancelClick();
    QDialog::keyPressEvent(event);
}

bool TSelectTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tview && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            okClick();
            // Ends the event here, so the tree does not act on the same key as well.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace UiCommon {

Core::MString BrowseForTarget(const Core::MString& caption, const Core::MString& startPath, int left, int top,
                              int /*width*/, const Core::MString& treeFile) {
    return Core::Guarded(kBrowse, [&] {
        // The static makes the registration happen once, however often the browser is opened.
        static const bool cleanedUp = (qAddPostRoutine(DeleteTargetForms), true);
        (void)cleanedUp;
        QPointer<TSelectTarget>& form = TargetForms()[treeFile];
        // If the constructor raises, the entry stays null and the next call tries again.
        if (form.isNull()) form = new TSelectTarget(treeFile);
        form->setWindowTitle(ToQt(caption));
        form->move(left, top);
        // Has to be set before exec, since showing the dialog starts the jump that reads it.
        form->State().start_path = startPath;
        // Only the result 1 yields a path; Cancel ends with 2 and closing the window with 0, and
        // both give "".
        return form->exec() == 1 ? form->State().selected_path : Core::MString("");
    });
}

}  // namespace UiCommon
