// The side bar's search: a search becomes a node below the source tree's
// "search://" node ("Search Results"), whose name carries the pattern and the
// location for the "search" file system; the searches that the current job
// includes stand under its "Sources/include/search://" and come back as nodes.
#include "sidebar/SelectJobEvent.h"
#include "sidebar/SideBarForm.h"

#include "IView.h"
#include "JobNode.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RegistryText.h"
#include "SelectTarget.h"
#include "UIFile.h"
#include "Uitools.h"
#include "XFSNode.h"
#include "kit/RunOnMainThread.h"
#include "sidebar/SearchName.h"

#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace {

namespace Names = Core::RegistryNames;

// Turns the two fields of the Search panel into a node of the page's source tree and keeps that
// tree in step with the searches saved in the current job. A click and a registry notice both end
// in RunSearch: SelectJobEvent filters the notice, moves to the main thread and calls
// do_searchClick. RunSearch first settles whether the results node should exist, then adds the
// saved searches, drops or demotes the nodes already there, and at last makes and selects the new
// one. A Core::Exception that leaves a handler's action is shown by ShowingFailure.
constexpr int kBrowse = 55903899;
constexpr int kSearch = 58678325;
constexpr char kResultsName[] = "search://";
constexpr char kSavedSearches[] = "Sources/include/search://";
// A location's end that names no folder.
constexpr char kTrailing[] = "\\/*?\"<>|";

// A search node below results, captioned from its name, sorted by order and
// its caption, shown in the views.
UIFileRef AddSearchNode(const UIFileRef& results, const Core::MString& name, const char* order) {
    const UIFileRef node(new UIFile(name, NodeRef(results), results->GetSession()));
    const Core::MString caption = SearchCaption(ReadSearchNodeName(name));
    node->SetAltName(caption);
    // The order digit leads the key, so in text order a new search "1z" comes before an older "2a"
    // whatever their captions are.
    node->SetProperty("Sort", order + caption);
    node->Update(NodeRef());
    return node;
}

// The handler of a button: a failure (logged already) is shown to the user.
template <class Action>
void ShowingFailure(Action&& action) {
    try {
        action();
    } catch (const Core::Exception& failure) {
        UiCommon::cwShowMessage(failure.Message().c_str());
    }
}

}  // namespace

void TSideBar::do_browseClick() {
    ShowingFailure([&] {
        Core::Guarded(kBrowse, [&] {
            QString location = look_in->text();
            if (location.size() >= 2) {
                while (location.size() > 1 && QString(kTrailing).contains(location.back())) location.chop(1);
                look_in->setText(location);
            }
            const QPoint corner = look_in->mapToGlobal(QPoint(2, look_in->height() + 15));
            const int width = do_browse->geometry().right() - look_in->x();
            const Core::MString chosen = UiCommon::BrowseForTarget("Select Search Location", FromQt(location),
                                                                   corner.x(), corner.y(), width, "sources.xml");
            // An empty answer leaves the trimmed text from above in the field.
            if (chosen.Length() > 0) look_in->setText(ToQt(chosen));
        });
    });
}

void TSideBar::do_searchClick() {
    ShowingFailure([&] { RunSearch(); });
}

void TSideBar::RunSearch() {
    Core::Guarded(kSearch, [&] {
        const Core::MString pattern = FromQt(search_for->text());
        const Core::MString location = FromQt(look_in->text());
        // Checked before the tree is touched: the node's name is later read back into pattern and
        // location for its caption.
        if (!SearchNameCarries(pattern, location)) {
            UiCommon::cwShowMessage("A search text cannot hold \";0se;\", \";e28;\", \";a15;\", \";41;\" or \";81;\".");
            return;
        }
        const Core::MString name = SearchNodeName(pattern, location);
        const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
        const XFSNodeRef root(registry->Get(page_ + Names::kRootSuffix));
        UIFileRef results(root->FindChild(kResultsName));
        const JobNodeRef job(registry->Get(PagePart(page_) + "/current_job"));
        const NodeRef saved = job->FindNode(Core::MString(kSavedSearches), false);

        // The results node is made when there are saved searches or a typed pattern, and removed
        // when there are neither. With no node and nothing to put in it, the run ends below.
        if (!results.IsValid() && (saved.IsValid() || pattern.Length() > 0)) {
            results = UIFileRef(new UIFile(kResultsName, NodeRef(root), root->GetSession()));
            results->SetAltName("Search Results");
            results->Update(NodeRef());
        } else if (results.IsValid() && !saved.IsValid() && pattern.Length() == 0) {
            results->Delete();
            results = UIFileRef();
        }
        if (!results.IsValid()) return;

        // Saved searches go in before the pass below, so that pass also covers them.
        for (int i = 0; saved.IsValid() && i < saved->GetChildCount(); ++i) {
            const Core::MString savedName = saved->GetChild(i)->GetName();
            if (!results->FindChild(savedName).IsValid()) AddSearchNode(results, savedName, "2");
        }
        // The children are copied first because Delete would change the list being walked by
        // index.
        std::vector<UIFileRef> searches;
        for (int i = 0; i < results->GetChildCount(); ++i) searches.emplace_back(results->GetChild(i));
        for (const UIFileRef& search : searches) {
            // A node with an empty state goes, and so does an earlier run of this same search, to
            // be made again as the newest.
            if (search->FileState().Length() == 0 || search->GetName() == name) {
                search->Delete();
            } else {
                // Demotes the previous search from "1" to "2", leaving the first place to the one
                // made below.
                search->SetProperty("Sort", "2" + search->GetColumn("Name"));
                search->Update(NodeRef());
            }
        }
        // With an empty field the run was just a refresh. A node of this name that is still there
        // is not doubled.
        if (pattern.Length() == 0 || location.Length() == 0 || results->FindChild(name).IsValid()) return;
        const UIFileRef made = AddSearchNode(results, name, "1");
        // The views take the new node in while pending messages run.
        const Core::MString treeName = page_ + Names::kTreeSuffix;
        // This nested loop handles other events for 100 ms. The tree's name is built before it, so
        // the code after it reads no member of the side bar.
        QEventLoop settle;
        QTimer::singleShot(100, &settle, &QEventLoop::quit);
        settle.exec();
        const ViewRef tree(registry->Get(treeName));
        tree->SetCurrent(NodeRef(made));
    });
}

void SelectJobEvent::Attach() {
    Core::Guarded(20413559, [&] {
        // Set before AddObserver, since Notify drops a notice that arrives while the flag is
        // false.
        observing_ = true;
        Core::GetObjectRegistry()->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    });
}

void SelectJobEvent::Detach() {
    Core::Guarded(20413560, [&] {
        // The exchange makes a second Detach do nothing, and notices already under way are dropped
        // from here on.
        if (!observing_.exchange(false)) return;
        Core::GetObjectRegistry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    });
}

// A failure is logged here: it must not end the registry's delivery.
void SelectJobEvent::Notify(Core::MString name) {
    static const Core::MString kRefresh = Core::MString(Names::kBackupFiles) + "/search_refresh";
    Core::GuardedNoThrow(31957208, [&] {
        if (!observing_ || !(name == kRefresh)) return;
        const Core::MReference<Core::IObject> job = RegistryObject(Names::kBackupCurrentJob);
        // RunSearch goes through the current job, so a refresh without one is not passed on.
        if (!job.IsValid() || dynamic_cast<JobNode*>(job.GetObject()) == nullptr) return;
        const QPointer<TSideBar> sideBar = sideBar_;
        Kit::RunOnMainThread(
            [sideBar] {
                if (!sideBar.isNull()) sideBar->do_searchClick();
            },
            false);
    });
}
