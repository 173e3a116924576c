// The screen checks walked from inside the staged cwmain with Qt's test
// input: the test puts this plug-in into the UI folder of a program folder of
// its own, and the editor loads it with its pages. It acts only in cwmain and
// only when CW_SCREEN_REPORT names the file it reports to, one line per check:
//
//     ok <check>            the check holds
//     fail <check>: <why>   it does not; the next check still runs
//     done                  every check ran
//     closing told          the core's close observer heard the end
//
// CW_SCREEN_ROUTE chooses the checks: "status" for an editor started with
// "--status" on an empty world, "editor" for one started plainly on the
// test's world (CW_SCREEN_PLACE is the folder that holds only folders). Each
// check keeps a screenshot in CW_SCREEN_SHOTS as <route>-<check>.png and reads
// what it checks from that picture. At the end the main window is closed as a
// person closes it.
#include "DockedPages.h"
#include "EditorWalk.h"
#include "Object/Shutdown.h"
#include "Plugin/MPlugin.h"
#include "String/MString.h"
#include "Uitools.h"
#include "kit/CollapsiblePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

using TestScreen::Env;

void Report(const std::string& line) {
    std::ofstream report(Env("CW_SCREEN_REPORT"), std::ios::app);
    report << line << "\n";
}

// The end of the program as the core's close observer hears it.
class CloseHeard : public CloseObserver {
public:
    void OnClosing() override { Report("closing told"); }
};
CloseHeard closeHeard;

struct CheckFailure {
    std::string why;
};

void Expect(bool holds, const std::string& why) {
    if (!holds) throw CheckFailure{why};
}
void WaitFor(const std::function<bool()>& condition, const std::string& why, int ms = 15000) {
    Expect(QTest::qWaitFor(condition, ms), why);
}

// Built by appending: `"\"" + std::string` draws a false -Wstringop-overflow
// from GCC 12 in optimised builds.
std::string Text(const QString& text) {
    std::string quoted(1, '"');
    quoted += text.toStdString();
    quoted += '"';
    return quoted;
}

// Whether a pixel is ink: darker than the light grounds of the forms, also
// the grey of a disabled page's texts.
bool IsInk(QRgb pixel) { return qGray(pixel) < 215; }

// The columns of area in shot that hold ink: first and last, -1 for none.
std::pair<int, int> InkColumns(const QImage& shot, const QRect& area) {
    int first = -1;
    int last = -1;
    const QRect inside = area.intersected(shot.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (IsInk(shot.pixel(x, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The rows of area in shot that hold ink: first and last, -1 for none.
std::pair<int, int> InkRows(const QImage& shot, const QRect& area) {
    int first = -1;
    int last = -1;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (IsInk(shot.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

int Count(const QImage& shot, const QRect& area, const std::function<bool(QColor)>& test) {
    int count = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(QColor(shot.pixel(x, y)))) ++count;
    return count;
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

class Checks {
public:
    Checks() : route_(Env("CW_SCREEN_ROUTE")), shots_(Env("CW_SCREEN_SHOTS")) {}

    void Walk() {
        try {
            Check("editor", [&] { OpenEditor(); });
            if (route_ == "status") {
                Check("status-link", [&] { StatusLink(); });
                Check("status-actions", [&] { StatusActions(); });
                Check("new-job-columns", [&] { NewJobColumns(); });
            } else {
                Check("jobs-columns", [&] { JobColumns(); });
                Check("sort-direction", [&] { SortDirection(); });
                Check("side-bar-colours", [&] { SideBarColours(); });
                Check("files-columns", [&] { FileColumns(); });
                Check("files-refresh", [&] { FilesRefresh(); });
                Check("root-icons", [&] { RootIcons(); });
                Check("target-type", [&] { TargetType(); });
                Check("message-box", [&] { MessageBox(); });
                Check("schedule-rules", [&] { ScheduleRules(); });
                Check("menu", [&] { Menu(); });
            }
            Report("done");
        } catch (const CheckFailure&) {
        }
        // Hooked last: a plug-in the walk woke (the mail file system's command
        // processor) hooks its own observer when it starts.
        HookClosing(&closeHeard);
        if (window_ != nullptr) window_->close();
    }

private:
    // A failed check is reported and the next one runs; only a window that
    // never opens ends the walk.
    void Check(const char* name, const std::function<void()>& body) {
        name_ = name;
        try {
            body();
            Report(std::string("ok ") + name);
        } catch (const CheckFailure& failure) {
            Shoot("failed");
            Report(std::string("fail ") + name + ": " + failure.why);
            if (window_ == nullptr) throw;
        }
    }

    // The screen now within area (the main window when empty), kept as
    // <route>-<check>[-<what>].png.
    QImage Shoot(const std::string& what = "", QRect area = QRect()) {
        QTest::qWait(300);  // the last change paints
        QScreen* screen = QGuiApplication::primaryScreen();
        if (area.isEmpty()) area = window_ != nullptr ? window_->frameGeometry() : screen->geometry();
        const QImage shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        if (!shots_.empty()) {
            QDir().mkpath(QString::fromStdString(shots_));
            const std::string file = route_ + "-" + name_ + (what.empty() ? "" : "-" + what) + ".png";
            shot.save(QString::fromStdString(shots_ + "/" + file));
        }
        origin_ = area.topLeft();
        return shot;
    }
    // Where part lies in the last shot.
    QRect In(const QWidget* part) const {
        return QRect(part->mapToGlobal(QPoint(0, 0)) - origin_, part->size());
    }
    QRect In(const QWidget* part, const QRect& inPart) const {
        return QRect(part->mapToGlobal(inPart.topLeft()) - origin_, inPart.size());
    }

    QWidget* Page(const QString& group, const QString& page, const QString& form = QString()) const {
        return TestScreen::DockedPage(window_, group, page, form);
    }
    void TurnTo(QWidget* form, const std::string& what) {
        Expect(form != nullptr, "no page " + what);
        Expect(TestScreen::ClickTabsTo(form), what + " does not show");
    }

    QLabel* Task(const char* caption) const { return TestScreen::SideBarTask(window_, caption); }

    static QTreeWidgetItem* Row(const QTreeWidget* list, const QString& name) { return TestScreen::ListRow(list, name); }
    static std::string Rows(const QTreeWidget* list) { return TestScreen::ListRows(list); }
    // Ink of a header section's caption in the last shot.
    bool CaptionShows(const QImage& shot, QTreeWidget* list, int column) const {
        QHeaderView* header = list->header();
        if (header->isSectionHidden(column) || header->sectionSize(column) < 8) return false;
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        return InkColumns(shot, In(header->viewport(), section)).first >= 0;
    }
    static std::string Widths(QTreeWidget* list) {
        std::string widths;
        for (int i = 0; i < list->columnCount(); ++i)
            widths += list->headerItem()->text(i).toStdString() + "=" +
                      std::to_string(list->header()->isSectionHidden(i) ? -1 : list->header()->sectionSize(i)) + " ";
        return widths;
    }

    void OpenEditor() {
        const bool shown = QTest::qWaitFor([&] { return (window_ = TestScreen::ShownMainWindow()) != nullptr; }, 60000);
        Expect(shown, "the main window never showed");
        window_->activateWindow();
    }

    // Under "--status" the status page comes first; its back link names the
    // tab before it as that tab reads once the pages have set their captions.
    void StatusLink() {
        QWidget* status = Page("Backup", "JobStatus");
        Expect(status != nullptr, "no status page");
        WaitFor([&] { return status->isVisible(); }, "the status page is not the first page");
        QWidget* container = status->parentWidget();
        while (container != nullptr && container->objectName() != "BackupJobStatus8") container = container->parentWidget();
        Expect(container != nullptr, "no container BackupJobStatus8");
        auto* tabs = qobject_cast<QTabWidget*>(container->parentWidget()->parentWidget());
        // The link skips a blank spacer tab, as the person's eye does.
        int schedule = tabs->indexOf(container) - 1;
        if (schedule > 0 && tabs->tabText(schedule).trimmed().isEmpty()) --schedule;
        // The schedule page captions itself as it sets up.
        WaitFor([&] { return tabs->tabText(schedule) == "Schedule"; },
                "the tab before the status page reads " + Text(tabs->tabText(schedule)));
        auto* link = container->findChild<QLabel*>("LPrev");
        (void)QTest::qWaitFor([&] { return link->text() == "Back to Schedule"; }, 3000);
        const QImage shot = Shoot();
        Expect(link->isVisible(), "the back link is hidden");
        Expect(link->text() == "Back to Schedule", "the back link reads " + Text(link->text()));
        // The drawn text is as wide as "Back to Schedule", not as a longer one.
        const auto [first, last] = InkColumns(shot, In(link));
        const int drawn = last - first + 1;
        const int wanted = link->fontMetrics().horizontalAdvance("Back to Schedule");
        Expect(first >= 0 && std::abs(drawn - wanted) <= 4,
               "the link's text is drawn " + std::to_string(drawn) + " wide, not " + std::to_string(wanted));
    }

    void StatusActions() {
        QWidget* status = Page("Backup", "JobStatus");
        auto* group = status->findChild<QGroupBox*>("GroupBox1");
        Expect(group != nullptr, "no group GroupBox1");
        Expect(group->title() == " Backup Actions ", "the group reads " + Text(group->title()));
        for (const char* button : {"runBackup", "cancelBackup", "pauseBackup"})
            Expect(group->findChild<QAbstractButton*>(button) != nullptr,
                   std::string("the group does not hold ") + button);
        const QImage shot = Shoot();
        // The caption is drawn above the buttons, inside the group.
        auto* run = group->findChild<QAbstractButton*>("runBackup");
        const QRect title = In(group, QRect(0, 0, group->width(), run->mapTo(group, QPoint(0, 0)).y()));
        Expect(InkColumns(shot, title).first >= 0, "no caption drawn over the buttons");
    }

    QWidget* Jobs() {
        QWidget* jobs = Page("Backup", "Jobs");
        TurnTo(jobs, "Backup Jobs");
        return jobs;
    }

    // A job's "Last Run" shows whole, its columns all there.
    void JobColumns() {
        auto* list = Jobs()->findChild<QTreeWidget*>("lview");
        WaitFor([&] { return Row(list, "Nightly") != nullptr; }, "no row \"Nightly\": " + Rows(list));
        QTreeWidgetItem* row = Row(list, "Nightly");
        WaitFor([&] { return !row->text(3).isEmpty(); }, "\"Nightly\" shows no Last Run");
        const QImage shot = Shoot();
        for (int column : {1, 2, 3})
            Expect(CaptionShows(shot, list, column), "column " + std::to_string(column) + " is not shown: " + Widths(list));
        // Nightly is the job the later checks work on.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        const QRect cell = list->visualItemRect(row);
        const QRect lastRun(list->header()->sectionViewportPosition(3), cell.y(), list->header()->sectionSize(3), cell.height());
        const auto [first, last] = InkColumns(shot, In(list->viewport(), lastRun));
        const int wanted = list->fontMetrics().horizontalAdvance(row->text(3));
        Expect(first >= 0 && last - first + 1 >= wanted - 3,
               "Last Run " + Text(row->text(3)) + " is drawn " + std::to_string(last - first + 1) + " wide of " +
                   std::to_string(wanted) + ": " + Widths(list));
    }

    // A click on another column keeps the direction the list has.
    void SortDirection() {
        auto* list = Jobs()->findChild<QTreeWidget*>("lview");
        QHeaderView* header = list->header();
        const auto click = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                     header->height() / 2));
        };
        Expect(header->sortIndicatorOrder() == Qt::AscendingOrder, "the list does not start ascending");
        click(0);
        WaitFor([&] { return header->sortIndicatorOrder() == Qt::DescendingOrder; }, "a second click on Name keeps it ascending");
        click(2);
        WaitFor([&] { return header->sortIndicatorSection() == 2; }, "Type does not sort");
        Shoot();
        Expect(header->sortIndicatorOrder() == Qt::DescendingOrder, "a click on Type turns the list ascending");
        click(0);
        WaitFor([&] { return header->sortIndicatorSection() == 0; }, "Name does not sort");
        Expect(header->sortIndicatorOrder() == Qt::DescendingOrder, "a click back on Name turns the list ascending");
        click(0);
        WaitFor([&] { return header->sortIndicatorOrder() == Qt::AscendingOrder; }, "Name does not turn back");
    }

    // The test's colour table gives the side bar its ground and the Help
    // panel its hover colour; the caption stays readable on it.
    void SideBarColours() {
        QWidget* jobs = Jobs();
        QWidget* container = jobs->parentWidget();
        while (container != nullptr && container->findChild<QWidget*>("SideBar") == nullptr) container = container->parentWidget();
        Expect(container != nullptr, "no side bar");
        QWidget* sideBar = container->findChild<QWidget*>("SideBar");
        auto* help = sideBar->findChild<Kit::CollapsiblePanel*>("Help");
        Expect(help != nullptr && help->isVisible(), "no Help panel shown");
        QWidget* group = sideBar->findChild<QWidget*>("pg");
        QTest::mouseMove(group, QPoint(group->width() / 2, group->height() - 4));
        QImage shot = Shoot("ground");
        const QColor ground(200, 220, 240);
        const QRect low = In(group, QRect(4, group->height() - 12, group->width() - 8, 8));
        Expect(Count(shot, low, [&](QColor c) { return Near(c, ground); }) > low.width() * low.height() / 2,
               "the side bar's ground is " + QColor(shot.pixel(low.center())).name().toStdString() + ", not #c8dcf0");
        QTest::mouseMove(help, QPoint(help->width() / 2, 10));
        QTest::qWait(300);
        shot = Shoot("hover");
        const QColor hover(120, 40, 40);
        const QRect bar = In(help, QRect(0, 0, help->width(), Kit::CollapsiblePanel::kCaptionHeight));
        Expect(Count(shot, bar, [&](QColor c) { return Near(c, hover); }) > bar.width() * bar.height() / 2,
               "the hovered Help caption bar is " + QColor(shot.pixel(bar.left() + 2, bar.center().y())).name().toStdString() +
                   ", not #782828");
        Expect(Count(shot, bar, [](QColor c) { return qGray(c.rgb()) > 180; }) > 20, "the hovered caption's text is not light on the dark bar");
        QTest::mouseMove(jobs, QPoint(jobs->width() / 2, jobs->height() / 2));
    }

    // On an empty world: the first job has no size and has never run, and
    // the list keeps its columns all the same.
    void NewJobColumns() {
        auto* list = Jobs()->findChild<QTreeWidget*>("lview");
        const std::string widths = Widths(list);
        QLabel* task = Task("Create New Job");
        Expect(task != nullptr, "no task \"Create New Job\"");
        QTest::mouseClick(task, Qt::LeftButton);
        QLineEdit* editor = nullptr;
        WaitFor([&] { return (editor = TestScreen::OpenNameEdit(list)) != nullptr; },
            "no name edit opens on the new job");
        editor->selectAll();
        QTest::keyClicks(editor, "Fresh");
        QTest::keyClick(editor, Qt::Key_Return);
        WaitFor([&] { return Row(list, "Fresh") != nullptr; }, "no row \"Fresh\": " + Rows(list));
        QTest::qWait(1000);  // the list's next updates
        const QImage shot = Shoot();
        for (int column : {1, 2, 3})
            Expect(CaptionShows(shot, list, column), "column " + std::to_string(column) + " is gone: " + Widths(list));
        // The first column takes the room the others leave; they keep theirs.
        const auto others = [](const std::string& all) { return all.substr(all.find(' ') + 1); };
        Expect(others(Widths(list)) == others(widths), "the columns were " + widths + "and are " + Widths(list));
    }

    QWidget* Files() {
        QWidget* files = Page("Backup", "Files");
        TurnTo(files, "Select Files");
        return files;
    }

    void Visit(QWidget* files, const QString& place) {
        auto* address = files->findChild<QComboBox*>("aview");
        Expect(address != nullptr, "no address bar");
        TestScreen::TypeInto(window_, address->lineEdit(), place, true);
    }

    // A folder of folders keeps its Size column.
    void FileColumns() {
        QWidget* files = Files();
        auto* list = files->findChild<QTreeWidget*>("lview");
        const std::string widths = Widths(list);
        Visit(files, QString::fromStdString(Env("CW_SCREEN_PLACE")));
        WaitFor([&] { return Row(list, "first") != nullptr && Row(list, "second") != nullptr; },
                "the list shows no \"first\" and \"second\": " + Rows(list));
        QTest::qWait(500);
        const QImage shot = Shoot();
        Expect(CaptionShows(shot, list, 1), "the Size column is gone: " + Widths(list));
        Expect(list->header()->sectionSize(1) == 80, "Size is " + std::to_string(list->header()->sectionSize(1)) + " wide");
    }

    // F5 in the list lists the folder again, as the popup's Refresh does.
    void FilesRefresh() {
        QWidget* files = Files();
        auto* list = files->findChild<QTreeWidget*>("lview");
        Expect(Row(list, "first") != nullptr, "the list does not show the folder: " + Rows(list));
        fs::create_directory(Env("CW_SCREEN_PLACE") + "/third");
        // From the tree, where the person's focus is after choosing the folder.
        auto* tree = files->findChild<QTreeWidget*>("tview");
        Expect(tree->currentItem() != nullptr, "the tree has no current folder");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->currentItem()).center());
        WaitFor([&] { return tree->hasFocus(); }, "the tree takes no focus");
        QTest::keyClick(tree, Qt::Key_F5);
        const bool listed = QTest::qWaitFor([&] { return Row(list, "third") != nullptr; }, 5000);
        Shoot();
        Expect(listed, "F5 does not list \"third\": " + Rows(list));
    }

    // The tree's places each show their icon.
    void RootIcons() {
        QWidget* files = Files();
        auto* tree = files->findChild<QTreeWidget*>("tview");
        QTreeWidgetItem* root = tree->topLevelItem(0);
        Expect(root != nullptr, "the tree is empty");
        std::vector<QTreeWidgetItem*> places{root};
        for (int i = 0; i < root->childCount(); ++i) places.push_back(root->child(i));
        // The places below the computer's folders come into sight.
        for (QTreeWidgetItem* place : places)
            if (place != root) tree->collapseItem(place);
        // The job's saved search below "Search Results".
        for (QTreeWidgetItem* place : places)
            if (place->text(0) == "Search Results") {
                tree->expandItem(place);
                WaitFor([&] { return place->childCount() > 0; }, "no search below \"Search Results\"");
                places.push_back(place->child(0));
                break;
            }
        for (QTreeWidgetItem* place : places) tree->scrollToItem(place);
        tree->scrollToItem(root);
        // The places' icons come from their file systems, which a busy
        // machine answers late: shot again until every icon is drawn.
        std::string missing;
        std::string seen;
        const auto everyIconDrawn = [&] {
            const QImage shot = Shoot();
            missing.clear();
            seen.clear();
            for (QTreeWidgetItem* place : places) {
                seen += place->text(0).toStdString() + "|";
                const QRect row = tree->visualItemRect(place);
                if (row.isEmpty()) continue;
                // The icon stands left of the caption.
                const int caption = row.left() + 16 + 4;
                const QRect icon =
                    In(tree->viewport(), QRect(row.left(), row.top(), caption - row.left() + 4, row.height()));
                const int coloured = Count(shot, icon, [](QColor c) { return c.saturation() > 60 || qGray(c.rgb()) < 160; });
                if (coloured < 12) missing += place->text(0).toStdString() + " ";
            }
            return missing.empty();
        };
        QTest::qWaitFor(everyIconDrawn, 15000);
        for (const char* name : {"Backup Source", "Computer", "Agents", "Search Results"})
            Expect(seen.find(name) != std::string::npos, std::string("the tree has no ") + name + ": " + seen);
        Expect(missing.empty(), "no icon drawn for: " + missing);
    }

    // The target type shows its whole text.
    void TargetType() {
        QWidget* saveTo = Page("Backup", "SaveTo");
        TurnTo(saveTo, "Save To");
        auto* type = saveTo->findChild<QComboBox*>("Type");
        Expect(type != nullptr, "no Target Type");
        auto* advanced = saveTo->findChild<Kit::CollapsiblePanel*>("Advanced");
        if (advanced != nullptr && advanced->IsCollapsed())
            QTest::mouseClick(advanced, Qt::LeftButton, {}, QPoint(20, 10));
        WaitFor([&] { return type->isVisible(); }, "Target Type does not show");
        type->setCurrentIndex(0);
        const QImage shot = Shoot();
        // Inside the box's frame, left of its arrow.
        const auto [first, last] = InkColumns(shot, In(type, QRect(4, 4, type->width() - 28, type->height() - 8)));
        const int wanted = type->fontMetrics().horizontalAdvance(type->itemText(0));
        Expect(first >= 0 && last - first + 1 >= wanted - 3,
               Text(type->itemText(0)) + " is drawn " + std::to_string(last - first + 1) + " wide of " + std::to_string(wanted));
    }

    // The box is as tall as its text needs.
    void MessageBox() {
        UiCommon::cwShowMessage("The target location is empty.");
        QDialog* box = nullptr;
        WaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "CWMessage" && top->isVisible()) box = qobject_cast<QDialog*>(top);
                return box != nullptr;
            },
            "no message box shows");
        auto* ok = box->findChild<QAbstractButton*>("ok");
        auto* text = box->findChild<QWidget*>("msg");
        const QImage shot = Shoot("", box->frameGeometry());
        const auto [top, bottom] = InkRows(shot, In(text));
        const int button = In(ok).top();
        QTest::mouseClick(ok, Qt::LeftButton);
        Expect(top >= 0, "the message is not drawn");
        // Beside the 32-pixel icon a line's text ends well above the icon's foot.
        Expect(button - bottom <= 40, "the button stands " + std::to_string(button - bottom) + " pixels below the text");
    }

    // Removing a rule selects the first; the list keeps its place and its
    // Name column while the preview is hidden.
    void ScheduleRules() {
        auto* jobs = Jobs()->findChild<QTreeWidget*>("lview");
        QTest::mouseClick(jobs->viewport(), Qt::LeftButton, {}, jobs->visualItemRect(Row(jobs, "Nightly")).center());
        QWidget* schedule = Page("Backup", "Schedule", "ScheduleView");
        TurnTo(schedule, "Schedule");
        auto* list = schedule->findChild<QTreeWidget*>("lview");
        auto* rules = schedule->findChild<QWidget*>("RuleList");
        auto* panel = schedule->findChild<QWidget*>("Panel1");
        WaitFor([&] { return rules->isVisible() && list->topLevelItemCount() == 3; }, "the rule list shows no three rules: " + Rows(list));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(Row(list, "002")).center());
        WaitFor([&] { return list->currentItem() == Row(list, "002"); }, "rule 002 is not selected");
        QTest::mouseClick(schedule->findChild<QAbstractButton*>("remove_rule"), Qt::LeftButton);
        WaitFor([&] { return list->topLevelItemCount() == 2; }, "the list keeps three rules: " + Rows(list));
        const bool first = QTest::qWaitFor(
            [&] { return list->currentItem() != nullptr && list->currentItem()->text(0) == "001" && list->currentItem()->isSelected(); },
            3000);
        const QImage shot = Shoot();
        Expect(first, "after the removal the selected rule is " +
                          (list->currentItem() != nullptr ? Text(list->currentItem()->text(0)) : std::string("none")));
        Expect(!schedule->findChild<QWidget*>("Preview")->isVisible(), "the preview shows for rules that never run");
        Expect(rules->mapTo(panel, QPoint(0, 0)).x() <= 2,
               "the rule list stands at " + std::to_string(rules->mapTo(panel, QPoint(0, 0)).x()) + " in Panel1");
        Expect(list->header()->sectionSize(0) == 60, "Name is " + std::to_string(list->header()->sectionSize(0)) + " wide");
        // The list's frame is drawn at the left of the panel.
        const QRect left = In(panel, QRect(0, 0, 12, panel->height()));
        Expect(InkRows(shot, left).first >= 0 || Count(shot, left, [](QColor c) { return qGray(c.rgb()) < 220; }) > 20,
               "nothing drawn at the left of Panel1");
    }

    // The owner-drawn menu bar: the dots, the gradient, the filler to the
    // right end, the highlight of an item, the hidden "Resources".
    void Menu() {
        auto* bar = window_->findChild<QMenuBar*>("MainMenu1");
        Expect(bar != nullptr && bar->isVisible(), "no menu bar");
        const QList<QAction*> items = bar->actions();
        Expect(items.size() >= 5, "the bar has " + std::to_string(items.size()) + " items");
        Expect(items.first()->objectName() == "N1" && !items.first()->isEnabled(), "the bar does not start with N1");
        Expect(items.last()->objectName() == "N2" && !items.last()->isEnabled(), "the bar does not end with N2");
        auto* resources = bar->findChild<QAction*>("Resources1");
        Expect(resources != nullptr && !resources->isVisible(), "no hidden Resources item");
        const auto colour = [&](const char* panel) {
            auto* carrier = window_->findChild<QWidget*>(panel);
            Expect(carrier != nullptr, std::string("no colour panel ") + panel);
            return carrier->palette().color(QPalette::Window);
        };
        const QColor from = colour("GradientFrom");
        const QColor to = colour("GradientTo");
        const QColor fill = colour("ActiveFill");
        QImage shot = Shoot("bar", QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        // The gradient runs from the bar's top to its foot, right of the
        // filler as well, up to the version text.
        const QRect filler = bar->actionGeometry(items.last());
        const QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
        const int end = corner != nullptr && corner->isVisible() ? corner->x() - 4 : bar->width() - 4;
        for (const int x : {filler.center().x(), (filler.right() + end) / 2, end - 2}) {
            const QColor top(shot.pixel(x, 0));
            const QColor foot(shot.pixel(x, bar->height() - 1));
            Expect(Near(top, from) && !Near(top, foot),
                   "at " + std::to_string(x) + " the bar runs from " + top.name().toStdString() + " to " +
                       foot.name().toStdString() + ", not from " + from.name().toStdString() + " toward " + to.name().toStdString());
        }
        const QRect dots = bar->actionGeometry(items.first());
        Expect(Count(shot, dots.adjusted(1, 1, -1, -1), [](QColor c) { return qGray(c.rgb()) < 170; }) >= 4, "no dots at the left end");

        QMenu* file = bar->findChild<QMenu*>("File1");
        const QRect fileItem = bar->actionGeometry(file->menuAction());
        QTest::mouseClick(bar, Qt::LeftButton, {}, fileItem.center());
        WaitFor([&] { return file->isVisible(); }, "the File menu does not open");
        QAction* create = nullptr;
        for (QAction* action : file->actions())
            if (action->objectName() == "CreateJob1") create = action;
        Expect(create != nullptr, "no Create New Job");
        QTest::mouseMove(file, file->actionGeometry(create).center());
        WaitFor([&] { return file->activeAction() == create; }, "Create New Job is not highlighted");
        const QImage opened = Shoot("bar-open", QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        const QColor openItem(opened.pixel(fileItem.left() + 3, fileItem.center().y()));
        shot = Shoot("file", file->frameGeometry());
        const QRect item = file->actionGeometry(create);
        const QColor hot(shot.pixel(item.left() + 4, item.center().y()));
        const QRect exit = file->actionGeometry(file->actions().last());
        const QColor plain(shot.pixel(exit.left() + 4, exit.center().y()));
        file->hide();
        Expect(Near(hot, fill), "the highlighted item is " + hot.name().toStdString() + ", not " + fill.name().toStdString());
        Expect(!Near(plain, fill), "an item under no mouse is highlighted too");
        Expect(Near(openItem, fill), "the open File is " + openItem.name().toStdString() + " on the bar, not " + fill.name().toStdString());
    }

    std::string route_;
    std::string shots_;
    std::string name_;
    QWidget* window_ = nullptr;
    QPoint origin_;
};

class ScreenFaultsPlugin : public QWidget {};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, ScreenFaultsPlugin, 91700091>("ScreenFaults");
    if (std::string(program_invocation_short_name) != "cwmain" || Env("CW_SCREEN_REPORT").empty() || qApp == nullptr)
        return;
    TestScreen::WalkOnceTheMainWindowShows(1500, [] { Checks().Walk(); });
}
