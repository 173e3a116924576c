// The form of a files page: the tree of places on the left, the entries of
// the tree's current node on the right with their check pictures, a hidden
// address bar above them, and the list's popup menu: Select (Ins), Deselect
// (Del) and Refresh (F5).
//
// Its views are built on the first tick of its update timer, shown or not;
// later ticks apply the nodes' updates, re-sort the list and publish the
// details text of the selection, every 20 ms while the form is the page on
// screen and something changes on it; out of sight, or after half a second
// without a change, every 100 ms.
// Everything here runs on the main thread.
#pragma once

#include "ComboBoxEx.h"
#include "Object/MReference.h"
#include "SortController.h"
#include "ViewItemDelegate.h"
#include "kit/ImageList.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <memory>

namespace SourcePicker {

class MFilesPage;

class TFiles : public QWidget {
public:
    TFiles();
    ~TFiles() override;

    Core::MReference<MFilesPage> Page() const;

    QTreeWidget* tview;
    QWidget* Panel1;  // the address bar, hidden
    ComboBoxEx* aview;
    QPushButton* go;
    QTreeWidget* lview;
    QAction* Open1;
    QAction* Refresh1;
    QAction* Include1;
    QAction* Deselect1;
    QWidget* Icons;
    QLabel* PageIcon;
    QPushButton* Button1;  // the stress test, hidden
    QTimer* update;
    QTimer* Timer1;
    Kit::ImageList file_icons;
    Kit::ImageList state_icons;
    Kit::SortController* sort;

    // The update timer's interval while the page is on screen and busy, and
    // while it is calm (kCalmAfter ticks without a change). Out of sight the
    // timer stands still until the page is shown again.
    static constexpr int kShownTick = 20;
    static constexpr int kCalmTick = 100;
    static constexpr int kCalmAfter = 25;

    void updateTimer();
    void Include1Click();
    void Deselect1Click();
    void Refresh1Click();
    void Open1Click();
    void goClick();
    void Button1Click();
    void Timer1Timer();

private:
    // Sends "state" to each selected row whose state number passes test.
    template <class Test>
    void SendState(Test&& passes);
    void RegularWork();
    // Something changed on the page: back to the fast pace.
    void Stir();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The refresh after a new job, the nodes' queued updates and the node to
    // show after the refresh.
    void ApplyPendingViews();
    void PublishDetails();

    Core::MReference<MFilesPage> page_;
    std::unique_ptr<ViewItemDelegate> listImages_;
    std::unique_ptr<ViewItemDelegate> treeImages_;
    int stressTicks_ = 0;
    std::atomic<bool> changed_{true};
    int calmTicks_ = 0;
};

}  // namespace SourcePicker
