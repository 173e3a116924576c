// The column of collapsible panels left of every page of the main window:
// the page's tasks, a file search, the current job's summary, a details text
// and the help for the page and its focused control.
//
// A side bar serves one page, named by its registry path ("backup/files").
// The page chooses its panels with the registry string "<page>/sidebars"
// ("tasks,summary,help"); the panels it does not name start hidden, and the
// tasks, summary and details panels show themselves once they get content.
// Its side page (MSidePage) keeps the tasks, the help text and the summary up
// to date from registry notices; the side bar of "backup/files" also runs
// the search that keeps the saved searches of the current job in the page's
// source tree.
//
// Main thread only. Notices that reach the side bar's helpers on other
// threads are carried to the main thread; a notice that arrives after the
// side bar is gone changes nothing, and the helpers stop observing the
// registry and the job when it goes.
#pragma once

#include "kit/CollapsiblePanel.h"
#include "kit/RichLabel.h"
#include "Object/MReference.h"
#include "PageCommands.h"
#include "String/MString.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>

class MSidePage;
class SelectJobEvent;

class TSideBar : public QWidget {
public:
    // A side bar for page (the registry path of the page) in its built-in
    // look, changed only where the colour table's lines give its keys
    // ("SideBar", "SideBar/pg/Help/HoverColor"), its panels chosen by
    // "<page>/sidebars".
    TSideBar(QWidget* owner, const Core::MString& page);
    // Stops its helpers observing the registry and the current job.
    ~TSideBar() override;

    // What "Read More" calls: the main window's context help. The frame sets
    // it once; without it "Read More" does nothing.
    static void SetContextHelpHook(std::function<void()> hook);

    const Core::MString& Page() const { return page_; }

    // Replaces the task rows with one row per command, in list order: a
    // label named "<word>_<serial>" and the command's picture, 24 pixels
    // apart from the templates' place; Tasks becomes 25 pixels per row plus
    // 25 high and shows itself when there is a row.
    void BuildTaskRows(Core::MReference<CommandList> commands);

    // The panels and their controls, named as the colour table knows them.
    Kit::PanelGroup* pg;
    Kit::CollapsiblePanel* Tasks;
    QLabel* task_icon_template;
    QLabel* task_template;
    Kit::CollapsiblePanel* Search;
    QLineEdit* search_for;
    QPushButton* do_search;
    QLineEdit* look_in;
    QPushButton* do_browse;
    Kit::CollapsiblePanel* Summary;
    Kit::RichLabel* t_summary;
    Kit::CollapsiblePanel* Details;
    Kit::RichLabel* t_details;
    Kit::CollapsiblePanel* Help;
    Kit::RichLabel* t_help;
    QLabel* Panel1;

    // The handlers of the form's events.
    void pgResize();
    void TasksMaximize();
    void task_templateClick(QLabel* task);
    void Panel1Click();
    // Runs the search of the Search panel (also on Enter in search_for); a
    // failure is shown to the user.
    void do_searchClick();
    // Picks the folder to search in with the folder browser of the sources.
    void do_browseClick();
    // Publishes the page as "current_page" when it changes (the panel
    // group, which covers the form, paints).
    void FormPaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanels();
    void ApplyStyler();
    void ChoosePanels();
    // The search; raises what do_searchClick shows.
    void RunSearch();

    Core::MString page_;
    // The rows of the last build, deleted by the next one.
    std::vector<QWidget*> taskRows_;
    Core::MReference<MSidePage> sidePage_;
    Core::MReference<SelectJobEvent> searchRefresher_;
};
