// The frame around every page of the main window: a title line with the
// page's title and links to the neighbouring tabs of its group, the side bar
// on the left, and a status bar that shows the oldest running operation of
// the progress handler (its name, a gauge or a moving block, and "To Cancel
// Press ESC" while Escape may stop it).
//
// The page form docked into MainBar gives its caption as "tab,title". A link
// is underlined while the mouse is over it and a click follows it. All timers
// and handlers run on the main thread.
#pragma once

#include "MProgressHandler.h"
#include "kit/EscapeWatcher.h"
#include "kit/Shape.h"

#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

class TPageContainer : public QWidget {
public:
    explicit TPageContainer(QWidget* parent = nullptr);

    // Docks form into MainBar (the page) or LeftBar (its side bar).
    void DockPage(QWidget* form);
    void DockSideBar(QWidget* sideBar);

    // Width of b_action minus width of p_action: the block starts again at 1
    // beyond it.
    static int BlockPosition();

    QWidget* MainPanel;
    QWidget* MainBar;
    QWidget* TitlePanel;
    QLabel* PageLabel;
    QWidget* Prev;
    QLabel* LPrev;
    QWidget* Next;
    QLabel* LNext;
    QWidget* LeftPanel;
    QWidget* LeftBar;
    QWidget* SplitPanel;
    QWidget* StatusBar;
    QWidget* PText;
    QLabel* a_title;
    QWidget* PGfx;
    QWidget* PProgress;
    QProgressBar* progress;
    QWidget* PAction;
    Kit::Shape* b_action;
    Kit::Shape* p_action;
    QWidget* PCancel;
    QLabel* a_cancel;
    QTimer* resize;
    QTimer* update;
    QTimer* status_update;

    void resizeTimer();
    void updateTimer();
    void status_updateTimer();
    void LPrevClick();
    void LNextClick();

protected:
    // The links' hover underline and clicks.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The links' and the status bar's timers run only while shown.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The tab widget that holds this container and its tab; null and -1 when
    // it is in none.
    QTabWidget* Tabs(int* index) const;
    // The tab a link from index leads to (step -1 or 1), skipping one blank
    // tab; -1 when there is none.
    int LinkTarget(const QTabWidget* tabs, int index, int step) const;
    void PlaceLink(QWidget* link, QLabel* label, int extra, int right);
    // Lays the links out again over the next 100 ticks (at once while shown).
    void RelayLinks();

    // What the links are laid out from. The timer runs on for many ticks
    // after a change of the tab: a run from the same inputs as the last one
    // would lay the links out as they are, and is left out.
    struct LinkInputs {
        const QTabWidget* tabs = nullptr;
        int index = -1;
        QString forward;  // the captions the links name; empty for no link
        QString back;
        QSize title;
        int titleRight = 0;
        bool operator==(const LinkInputs&) const = default;
    };

    LinkInputs laidOut_;
    Kit::EscapeWatcher escape_;
    Core::MReference<MProgressHandler> handler_;
    bool inUpdate_ = false;
    bool inStatus_ = false;
};
