/*
 * Connects a files form with the registry and the node trees. The constructor settles whether the
 * page is the backup or the restore one, and SetUp, called from the form's first tick, builds the
 * views and starts observing the registry. A change of the current job then arrives in Notify,
 * moves to the main thread and ends in BindCurrentJob, which sets the title and builds the tree
 * for the job. The new tree is only handed over here: the form's next working tick refreshes the
 * views and selects the node. Detach must run before the form goes.
 */
#include "MFilesPage.h"

#include "FilesForm.h"
#include "FilesRules.h"
#include "IO/BackupUrl.h"
#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "MListView.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "Container/MListImplVector.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Object/ScopeLock.h"
#include "QtText.h"
#include "UIFile.h"
#include "XFSNode.h"
#include "kit/RunOnMainThread.h"

#include <atomic>

namespace SourcePicker {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The backup pages made and not yet destroyed. The backup page files itself
// only at its first tick, and the frame may make both pages before that tick:
// the second page must not take the backup role too.
std::atomic<int> backupPagesMade{0};

}  // namespace

MFilesPage::MFilesPage(TFiles* form) : form_(form) {
    Core::Guarded(56077419, [&] {
        if (form == nullptr) Core::Raise(81540385, "form null");
        Core::ObjScopeLock lock(GetId32(), 70284445);
        prefix_ = PagePrefix(std::string(Registry()->GetString("config/gui/hide_tabs").view()),
                             backupPagesMade > 0 || Registry()->Exists("backup/files"));
        // Counted at once, so a second page made before this one's SetUp takes the restore role.
        // The destructor gives the role back.
        if (IsBackupPage()) ++backupPagesMade;
        SetName(PagePath());
        Registry()->SetString("page_name", PagePath());
        Registry()->SetString(PagePath() + "/sidebars", IsBackupPage() ? "details,summary,help,search"
                                                                         : "details,summary,help");
    });
}

MFilesPage::~MFilesPage() {
    if (IsBackupPage()) --backupPagesMade;
    Core::GuardedNoThrow(95231597, [&] {
        fileSession = UIFileSessionRef();
        treeView = ViewRef();
        listView = ViewRef();
        viewHandler = Core::MReference<IViewHandler>();
    });
}

// Runs once, on the form's first tick. The views and their filters come before the first root, so
// that root is already shown through them.
void MFilesPage::SetUp() {
    TFiles& form = *form_;
    viewHandler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    fileSession = UIFileSessionRef(new UIFileSession(&form.file_icons));
    treeView = ViewRef(new MTreeView(form.tview));
    Registry()->Set(PagePath() + "/tree", Core::MReference<Core::IObject>(treeView));
    viewHandler->AddView(treeView);
    listView = ViewRef(new MListView(form.lview));
    treeView->AddView(listView);
    treeView->AddFilter(FilterRef(new DirFilter));
    treeView->AddFilter(FilterRef(new CWDataCatalogFilter));
    treeView->SetName("treeview");
    listView->AddFilter(FilterRef(new CWDataCatalogFilter));
    // The backup page shows its places without a job; the restore page has no tree until a job is
    // bound.
    if (IsBackupPage()) ShowBackupTree(JobNodeRef());
    Core::Guarded(36558045, [&] {
        Core::ObjScopeLock lock(GetId32(), 56101882);
        Registry()->Set(PagePath(), Core::MReference<Core::IObject>(GetReference()));
        Registry()->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        // Remembered so that Detach removes the observer only if it was really added, as a page
        // closed before its first tick never was.
        observing_ = true;
    });
}

void MFilesPage::Detach() {
    Core::GuardedNoThrow(60527318, [&] {
        if (observing_) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        observing_ = false;
        if (viewHandler.IsValid()) {
            viewHandler->SetRoot(NodeRef());
            // Applied at once, since no further tick of the form will come to do it.
            viewHandler->DoUpdate();
        }
    });
}

void MFilesPage::Notify(Core::MString name) {
    Core::Guarded(81875701, [&] {
        // The backup page listens for "backup/current_job" and the restore page for
        // "restore/current_job"; "init_pages" concerns both.
        if (name != Core::MString((prefix_ + "/current_job").c_str()) && name != "init_pages") return;
        const Core::MReference<MFilesPage> self(GetReference());
        // The captured reference keeps the page alive until the call runs. The form may be gone by
        // then, which BindCurrentJob checks first.
        Kit::RunOnMainThread([self] { self->BindCurrentJob(); }, false);
    });
}

void MFilesPage::Command(Core::MString /*name*/) {}

Core::MReference<CommandList> MFilesPage::GetCommands() {
    return Core::Guarded(77718230, [&] {
        Core::ObjScopeLock lock(GetId32(), 39104556);
        return Core::MReference<CommandList>(new Core::MListImplVector<Core::MReference<MCommand>>);
    });
}

void MFilesPage::BindCurrentJob() {
    Core::Guarded(81875701, [&] {
        if (form_.isNull()) return;
        Core::ObjScopeLock lock(GetId32(), 41266441);
        const Core::MString title = IsBackupPage() ? "Select Files,Backup Job" : "Select Files,Restore Files";
        const Core::MString jobName((prefix_ + "/current_job").c_str());
        // No job entry at all changes only the title and leaves the tree as it is.
        if (!Registry()->Exists(jobName)) {
            form_->setWindowTitle(ToQt(title));
            return;
        }
        const JobNodeRef job(Registry()->Get(jobName));
        if (!job.IsValid()) {
            form_->setWindowTitle("Select Files,No Selection");
            // An entry without a valid job puts the backup page back to its plain places, while
            // the restore page keeps the tree it has.
            if (IsBackupPage()) ShowBackupTree(job);
            return;
        }
        // A restore job without "From" names no backup: its text is empty.
        const NodeRef from = job->FindNode("From", false);
        const Core::MString shown = IsBackupPage() ? job->GetName() : (from.IsValid() ? from->GetValue() : "");
        form_->setWindowTitle(ToQt(title + ": " + shown));
        if (IsBackupPage())
            ShowBackupTree(job);
        else
            ShowRestoreTree(job);
    });
}

void MFilesPage::ShowBackupTree(const JobNodeRef& job) {
    // Each job gets a session of its own, replacing the one before, and the nodes made below are
    // tied to it.
    fileSession = UIFileSessionRef(new UIFileSession(&form_->file_icons, job));
    const XFSNodeRef top(new XFSNode("root", NodeRef()));
    top->SetSession(fileSession);
    const Core::MPathString sources(Core::MString(Core::GetAppPath()) + "sources.xml");
    Core::MReference<Core::IByteStream> stream =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(""))->OpenStream(sources, "r");
    LoadXFS(top, stream, "sources.xml");
    stream->Close();
    // The tree's root is the node that loading the places file has put below "top", looked up by
    // the name given to LoadXFS.
    const NodeRef root = top->FindChild("sources.xml");
    Registry()->Set(PagePath() + "/root", Core::MReference<Core::IObject>(root));
    if (!root.IsValid()) Core::Raise(45320517, "root not found");
    viewHandler->SetRoot(root);
    // The refresh and the selection wait for ApplyPendingViews, which the form calls on its tick
    // and before an address search.
    refreshPending = true;
    shownNext = root;
}

void MFilesPage::ShowRestoreTree(const JobNodeRef& job) {
    fileSession = UIFileSessionRef(new UIFileSession(&form_->file_icons, job));
    const NodeRef from = job->FindNode("From", false);
    // The tree opens the backup itself, whatever form of its name "From" holds
    // ("file://…/x.cwa" is the archive, not the file).
    const Core::MString named = from.IsValid() ? from->GetValue() : Core::MString("");
    // A name that yields no backup root is used as it stands.
    const Core::MString url = Core::BackupRootUrl(named).value_or(named);
    const XFSNodeRef root(new XFSNode("root", NodeRef()));
    root->SetSession(fileSession);
    root->SetAltName("Restore Source");
    NodeRef archive;
    // Without a backup name the root stays alone and shownNext is empty, so no node is made
    // current after the refresh.
    if (url.Length() > 0) {
        const UIFileRef node(new UIFile(url, NodeRef(root), fileSession));
        node->SetAltName(Core::MString(Core::MPathString(url).File()));
        archive = NodeRef(node);
    }
    if (!viewHandler.IsValid()) Core::Raise(30855397, "view_handler null");
    viewHandler->SetRoot(NodeRef(root));
    refreshPending = true;
    shownNext = archive;
}

}  // namespace SourcePicker
