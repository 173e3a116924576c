/*
 * Builds the editor's main window and the group windows docked in its tabs, both from one class
 * told apart by its level. The constructor makes the widgets and starts the timers; the first
 * window also becomes the main one and gets the menu. Its start timer then builds a group per
 * layout entry and docks each page with its side bar. Page requests travel through one registry
 * string that every window polls: the main window picks the group, the group picks the page. A
 * registry observer per window greys or enables the job tabs when the current job changes.
 */
#include "DockTabForm.h"

#include "AboutForm.h"
#include "CloseWatcher.h"
#include "ColorTranslator.h"
#include "ContextHelp.h"
#include "FramePictures.h"
#include "MProgressHandler.h"
#include "MenuLook.h"
#include "PageContainerForm.h"
#include "SplashForm.h"
#include "TabLayout.h"
#include "WelcomeForm.h"
#include "WindowPosition.h"
#include "kit/ObjectNames.h"
#include "sidebar/SideBarForm.h"
#include "kit/RunOnMainThread.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "ObjectRegistry/RegistryNames.h"
#include "PageCommands.h"
#include "Plugin/IPluginHandler.h"
#include "Uitools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using Core::MString;
namespace Names = Core::RegistryNames;

// Every constructor overwrites this, so during start-up it moves from the main window to each
// group in turn. The QPointer reads null once that window is destroyed.
QPointer<TDockTab>& LastWindow() {
    static QPointer<TDockTab> window;
    return window;
}
// Set by a constructor only while it is null, so the first window takes the role and the groups
// made later leave it alone.
QPointer<TDockTab>& TheMainWindow() {
    static QPointer<TDockTab> window;
    return window;
}
// Shared by all windows and rewritten by each constructor from its Level1 to Level3 panels.
// SetLevel reads it, so it has to be filled before a level is set.
std::array<QColor, 3>& Colours() {
    static std::array<QColor, 3> colours;
    return colours;
}

QString ToQString(const MString& text) {
    // The length is passed along, so the conversion does not depend on a terminating null.
    return QString::fromUtf8(text.view().data(), static_cast<qsizetype>(text.Length()));
}

QString RegistryString(const char* name) { return ToQString(Core::GetObjectRegistry()->GetString(MString(name))); }

// Whether the registry holds an object under name (a name never set holds none).
bool HoldsObject(const char* name) {
    auto registry = Core::GetObjectRegistry();
    // The test for the name comes first and guards the read. A name that was set to an empty
    // reference exists but still counts as holding nothing.
    return registry->Exists(MString(name)) && registry->Get(MString(name)).IsValid();
}

// Without the automatic fill a child widget would show its parent's background. The colour stays
// in the palette, where FillOf reads it back, so hidden panels can serve as a store of colours.
void Fill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
QColor FillOf(const QWidget* widget) { return widget->palette().color(QPalette::Window); }

// A panel that only carries a colour.
QFrame* ColourPanel(const char* name, QWidget* parent, QColor colour) {
    QFrame* panel = Kit::MakeNamed<QFrame>(name, parent);
    Fill(panel, colour);
    panel->hide();
    return panel;
}

// The page commands of the jobs page.
void JobsCommand(const char* command) {
    Core::MReference<ICommandable> jobs(Core::GetObjectRegistry()->Get(MString(Names::kBackupJobs)));
    jobs->Command(MString(command));
}

// A tab's image, drawn as it is also while the tab is disabled: the frame
// gives an unavailable tab a grey copy of its own.
QIcon TabIcon(const QPixmap& image) {
    QIcon icon;
    icon.addPixmap(image, QIcon::Normal);
    icon.addPixmap(image, QIcon::Disabled);
    return icon;
}

// All three channels are 0x96 (150), so the byte order makes no difference. It is only the
// starting colour of the TabText panel; SetTabState reads the panel, not this constant.
const QColor kUnavailableText = Frame::FromBgr(0x969696);

// Hears the registry's names for one window: the current jobs grey its tabs,
// the product texts give the main window its caption and version. The
// window may be gone when a late name comes; it is then ignored.
class UpdateGrayPages : public Core::IRegistryObserver {
public:
    explicit UpdateGrayPages(TDockTab* form) : form_(form) {
        if (form == nullptr) Core::Raise(81540385, "form null");
    }

    void Notify(MString name) override {
        Core::Guarded(81875701, [&] {
            // Only these names change the window; the others are not worth a
            // trip to the main thread.
            const std::string text(name.view());
            // The job names match by a part of the name, so one test covers the backup and the
            // restore job; the product names must match whole.
            if (text.find("/current_job") == std::string::npos && text != Names::kProductName &&
                text != Names::kProductVersion)
                return;
            // The lambda holds copies of the window pointer and the name and calls a static
            // function. It therefore does not touch this observer and may run after the observer
            // is gone.
            QPointer<TDockTab> form = form_;
            Kit::RunOnMainThread([form, text] { Apply(form, text); }, false);
        });
    }

private:
    static void Apply(const QPointer<TDockTab>& form, const std::string& name) {
        if (form.isNull()) return;
        if (name.find("/current_job") != std::string::npos) form->UpdateGrayTabs(0);
        // Group windows stop here: their captions name the group and are compared by the tab
        // rules, so the product name must not replace them.
        if (form->Level() != 1) return;
        if (name == Names::kProductName) form->setWindowTitle(RegistryString(Names::kProductName));
        if (name == Names::kProductVersion) {
            const MString showVersion = Core::GetObjectRegistry()->GetString(
                MString(Core::ConfigKeys::kConfigPrefix) + MString(Core::ConfigKeys::kShowVersion));
            // Only the exact "off" value blanks the label; an unset or empty setting still shows
            // the version.
            form->version->setText(showVersion.view() == Names::kOff ? QString()
                                                                     : RegistryString(Names::kProductVersion));
        }
    }

    // Does not keep the window alive; Apply tests it on the main thread just before use.
    QPointer<TDockTab> form_;
};

// One item of the main menu: its component name, caption (a leading "_"
// starts a section, "&" marks the mnemonic), shortcut and page request.
struct MenuItem {
    const char* name;
    const char* caption;
    // Empty for no shortcut, never null: BuildMenu reads its first character without a test.
    const char* shortcut;
    // Null for an item without a page request; BuildMenu then connects it by name, if it does
    // anything.
    const char* page;
};

// An empty item list makes a disabled mark in the menu bar, except for "View1", whose submenus
// come from a second table.
struct SubMenu {
    const char* name;
    const char* caption;
    std::vector<MenuItem> items;
};

}  // namespace

namespace Frame {
const char* FirstPage(const QStringList& arguments) {
    // The list includes the program's own name, so size 2 means exactly one argument. "--status"
    // alone opens the job status; "--status" with a further argument opens the jobs page.
    return arguments.size() == 2 && arguments[1] == "--status" ? Names::kBackupJobStatus : Names::kBackupJobs;
}
}  // namespace Frame

TDockTab* DockTab() { return LastWindow().data(); }
TDockTab* MainWindow() { return TheMainWindow().data(); }
const std::array<QColor, 3>& LevelColors() { return Colours(); }

TDockTab::TDockTab(QWidget* owner) : Forms::TForm(owner) {
    setObjectName("DockTab");
    setWindowTitle(Frame::kProductName);
    Fill(this, Frame::FromBgr(0xF0F0F0));
    resize(800, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MainMenu1 = Kit::MakeNamed<QMenuBar>("MainMenu1", this);
    // A native bar would be taken out of the window on platforms that have one, while the version
    // label in its corner and the line below need it in this layout.
    MainMenu1->setNativeMenuBar(false);
    MainMenu1->hide();
    column->addWidget(MainMenu1);
    menu_line = Kit::MakeNamed<QFrame>("menu_line", this);
    menu_line->setFixedHeight(1);
    Fill(menu_line, Frame::FromBgr(0xC6B084));
    column->addWidget(menu_line);
    version = Kit::MakeNamed<QLabel>("version", "Version 2.0.0", MainMenu1);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setAutoFillBackground(true);
    version->hide();
    MainMenu1->setCornerWidget(version, Qt::TopRightCorner);
    HideGap = Kit::MakeNamed<QFrame>("HideGap", this);
    HideGap->setFixedHeight(2);
    Fill(HideGap, Qt::white);
    column->addWidget(HideGap);
    PageControl = Kit::MakeNamed<Kit::ColourTabWidget>("PageControl", this);
    PageControl->SetDefaultTabColor(Frame::FromBgr(0xE9F2F3));
    PageControl->SetActiveColor(Qt::white);
    PageControl->setIconSize(QSize(24, 24));
    column->addWidget(PageControl, 1);
    TabColors = Kit::MakeNamed<QFrame>("TabColors", this);
    TabColors->hide();
    Level1 = ColourPanel("Level1", TabColors, Qt::white);
    Level2 = ColourPanel("Level2", TabColors, Frame::FromBgr(0xE9F2F3));
    Level3 = ColourPanel("Level3", TabColors, Frame::FromBgr(0xC6B084));
    TabText = ColourPanel("TabText", TabColors, kUnavailableText);
    MenuColors = Kit::MakeNamed<QFrame>("MenuColors", this);
    MenuColors->hide();
    ActiveLine = ColourPanel("ActiveLine", MenuColors, QColor(49, 106, 197));
    ActiveFill = ColourPanel("ActiveFill", MenuColors, QColor(193, 210, 238));
    DefaultSubMenu = ColourPanel("DefaultSubMenu", MenuColors, QColor(252, 252, 249));
    GradientFrom = ColourPanel("GradientFrom", MenuColors, QColor(255, 255, 255));
    GradientTo = ColourPanel("GradientTo", MenuColors, QColor(225, 222, 205));

    // The blank tabs take the indexes 0 to 2. Index 0 stays blank for good, which is why the first
    // real tab is looked for at index 1 throughout.
    IndentPage = Kit::MakeNamed<QWidget>("IndentPage", PageControl);
    // Blank captions: a tab without text can never be chosen. They are kept
    // short, so that the page tabs fit the window.
    PageControl->addTab(IndentPage, QString(4, ' '));
    Spacer1 = Kit::MakeNamed<QWidget>("Spacer1", PageControl);
    PageControl->addTab(Spacer1, QString(6, ' '));
    Spacer2 = Kit::MakeNamed<QWidget>("Spacer2", PageControl);
    PageControl->addTab(Spacer2, QString(6, ' '));
    // These seven pictures take the places 0 to 6, and the layout's image numbers index them. Page
    // icons are added behind them, so the first one gets tag 7.
    for (int i = 0; i <= 6; ++i) page_icons.Add(Frame::GroupTabImage(i), Frame::kMaskColour);

    init = new QTimer(this);
    init->setInterval(100);
    // Fires once, 100 ms after the constructor starts it, when events are next handled. The slow
    // start-up thus runs after the constructor has returned, not inside it.
    init->setSingleShot(true);
    connect(init, &QTimer::timeout, this, [this] { initTimer(); });
    // Keeps repeating: it polls the registry for page requests as long as the window lives.
    restore_last_page = new QTimer(this);
    restore_last_page->setInterval(100);
    connect(restore_last_page, &QTimer::timeout, this, [this] { restore_last_pageTimer(); });
    // Repeats by default, but its handler stops it, so each start gives one refresh.
    refresh_menu_states = new QTimer(this);
    refresh_menu_states->setInterval(100);
    connect(refresh_menu_states, &QTimer::timeout, this, [this] { refresh_menu_statesTimer(); });
    flush_updates = new QTimer(this);
    flush_updates->setInterval(100);
    connect(flush_updates, &QTimer::timeout, this, [] {
        // Only the main window starts this timer. The call must not throw, as Qt does not support
        // an exception leaving a slot into its event loop.
        Core::GuardedNoThrow(37473226, [] { Core::GetObjectRegistry()->SetString(Names::kFlushUpdates, ""); });
    });

    Core::Guarded(88548298, [this] {
        LastWindow() = this;
        UiCommon::TranslateColors(this);
        Core::Guarded(50523168, [this] {
            // Only the first window finds no splash and makes one. SetSplash has to come before
            // PlaceOverSplash, which takes its position from Splash() and does nothing without it.
            if (Splash() != nullptr) return;
            auto* splash = new TSplash(this);
            SetSplash(splash);
            PlaceOverSplash(this);
            splash->show();
        });
        Core::Guarded(52483975, [this] { PlaceOverSplash(this); });
        Core::Guarded(70024835, [this] { init->start(); });
        // Comes after TranslateColors, so that the panels' colours are taken as that call leaves
        // them, and before SetLevel below, which paints with them.
        Core::Guarded(59614150, [this] { Colours() = {FillOf(Level1), FillOf(Level2), FillOf(Level3)}; });
        Core::Guarded(42077765, [this] { lastPageIndex = 1; });
        Core::Guarded(41116442, [this] {
            // Groups are made while the main window lives, so they leave here and get their level
            // from BuildGroup.
            if (!TheMainWindow().isNull()) return;
            TheMainWindow() = this;
            SetLevel(1);
            HideGap->hide();
            // Before any page loads, so that the pages' operations reach the status bars.
            MProgressHandler::Install();
            // Closing some other window while this one is hidden must not end the program. In
            // exchange closeEvent has to call quit() itself.
            QApplication::setQuitOnLastWindowClosed(false);
            BuildMenu();
            TSideBar::SetContextHelpHook(Frame::ShowContextHelp);
            flush_updates->start();
        });
        Core::Guarded(56077419, [this] {
            Core::MReference<Core::IRegistryObserver> observer(new UpdateGrayPages(this));
            Core::GetObjectRegistry()->AddObserver(observer);
        });
    });
    // Connected after the blank tabs were added: the first tab added changes the current index,
    // and PageControlChange would take that for a user's choice.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { PageControlChange(index); });
    restore_last_page->start();
}

TDockTab::~TDockTab() {
    // Removing the tabs' pages changes the current tab. The handler must not be called for that
    // while this object is being taken apart.
    disconnect(PageControl, nullptr, this, nullptr);
    // The registry is shared by all windows, so a group that goes must not clear the observers of
    // the others.
    if (level_ != 1) return;
    // The pages and side bars leave the registry's observers themselves as
    // they go, so the windows that hold them go first: cleared before, each
    // of those leaves would fail. What is left (the windows' own observers)
    // is cleared then.
    Core::GuardedNoThrow(24573503, [this] {
        // Direct children only, because each deletes its own descendants; a deeper search would
        // list pointers that are dead by the time they are reached.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        Core::GetObjectRegistry()->ClearObservers();
    });
}

// Paints the window in the colour of its level and its inactive tabs in the next one: level 0 uses
// entries 0 and 1, level 1 uses entries 1 and 2. The clamp keeps level + 1 inside the three
// colours. A group's background thus equals the colour of its own active tab.
void TDockTab::SetLevel(int level) {
    Core::Guarded(15076053, [&] {
        level_ = level;
        const std::array<QColor, 3>& colours = Colours();
        const auto entry = [&colours](int index) { return colours[std::clamp(index, 0, 2)]; };
        Fill(this, entry(level));
        PageControl->SetActiveColor(entry(level));
        PageControl->SetDefaultTabColor(entry(level + 1));
        if (level != 0) {
            PageControl->setTabText(0, QString());
            MainMenu1->show();
        } else {
            Fill(menu_line, entry(level + 1));
        }
        ApplyMinimumSize();
    });
}

// Puts a form inside the splash window's area, so that windows made during start-up do not show up
// elsewhere. A splash of 400 by 300 at (100, 100) puts the form at (140, 140) with 350 by 250,
// ending 10 short of the splash's right and lower edges. Without a splash the form stays where it
// is.
void TDockTab::PlaceOverSplash(QWidget* form) {
    Core::Guarded(76003802, [form] {
        const TSplash* splash = Splash();
        if (splash == nullptr || form == nullptr) return;
        const QRect area = splash->geometry();
        form->setGeometry(area.left() + 40, area.top() + 40, area.width() - 50, area.height() - 50);
    });
}

QWidget* TDockTab::Docked(int index) const {
    QWidget* page = PageControl->widget(index);
    // The null test comes first because the spacers may themselves be null once deleted. An index
    // out of range gives null from Qt and ends here too.
    if (page == nullptr || page == IndentPage || page == Spacer1 || page == Spacer2) return nullptr;
    return page;
}

QString TDockTab::TabMatchName(int index) const {
    const QWidget* docked = Docked(index);
    if (docked == nullptr) return {};
    QString name = docked->objectName().toLower();
    // The log pages share one plugin name and differ by their index, while page requests name them
    // in words. "Logslog25" becomes "logsbackup", which a request for "logs/backup" finds.
    name.replace("log25", "backup").replace("log26", "restore").replace("log27", "general");
    return name;
}

// BuildGroup pads a group's caption with two blanks on each side, so comparisons with "Backup" or
// "Restore" must go through this.
QString TDockTab::TrimmedCaption() const { return windowTitle().trimmed(); }
QString TDockTab::TabCaption(int index) const { return PageControl->tabText(index); }

int TDockTab::TabTag(int index) const {
    const QWidget* page = PageControl->widget(index);
    // 0 stands both for no page and for a page without a tag; a caller that must tell them apart
    // asks whether the property is valid, as SetTabState does.
    return page != nullptr ? page->property("tag").toInt() : 0;
}

void TDockTab::SetTabState(int index, bool on) {
    const QWidget* page = PageControl->widget(index);
    const bool hasImage = page != nullptr && page->property("tag").isValid();
    PageControl->SetTabTextColor(index, on ? QColor(Qt::black) : FillOf(TabText));
    // The grey copy lies directly behind the coloured picture: tag 7 shows picture 7 when on and 8
    // when off. DockOnePage keeps that order. A tab without a tag keeps the icon it has.
    if (hasImage) PageControl->setTabIcon(index, TabIcon(page_icons.GetBitmap(TabTag(index) + (on ? 0 : 1))));
    PageControl->setTabEnabled(index, on);
}

// Runs once for every window, so the "GUI loaded" string is set for the groups as well. Only the
// main window goes on to build the rest.
void TDockTab::initTimer() {
    Core::Guarded(87412829, [this] {
        init->stop();
        Core::GetObjectRegistry()->SetString(Names::kGuiLoaded, "");
        if (level_ == 1) MainStartup();
        Core::Guarded(30199628, [this] {
            if (PageControl->count() > 1) ShowTab(1);
        });
    });
}

// Runs the start-up in a fixed order: the engine's form, removal of the spare blank tabs, the
// groups with their pages, the first page request, and last the welcome page and the window's
// saved position.
void TDockTab::MainStartup() {
    Core::Guarded(94144279, [this] {
        Fill(version, Colours()[2]);
        version->show();
        // The job engine's form delivers the registry's queued names in the
        // editor process too; it is never shown.
        Core::MReference<Core::IPlugin> engine = Core::GetPluginHandler()->GetPlugins()->Get(MString("FileProcessor"));
        if (engine.IsValid()) {
            auto* form = static_cast<QWidget*>(engine->Create());
            // The parent makes this window the owner, which deletes the form with itself. The
            // Window flag keeps the form a window of its own, and its other flags are passed on
            // because this call replaces them all.
            if (form != nullptr) form->setParent(this, form->windowFlags() | Qt::Window);
        }
    });
    Core::Guarded(74190327, [this] {
        // Deleting a page also removes its tab, so the first group lands at index 1. The pointers
        // are cleared because Docked still compares with them.
        delete Spacer1;
        delete Spacer2;
        Spacer1 = nullptr;
        Spacer2 = nullptr;
    });
    const std::string hideTabs(Core::GetObjectRegistry()
                                   ->GetString(MString(Core::ConfigKeys::kConfigPrefix) +
                                               MString(Core::ConfigKeys::kGuiHideTabs))
                                   .view());
    // An empty setting hides nothing and stands for the full layout; BuildGroup draws its
    // separators only then.
    for (const Frame::LayoutGroup& group : Frame::GroupsToBuild(hideTabs)) BuildGroup(group, hideTabs);
    // Has to follow the building of all groups: a window remembers a request it has seen even when
    // no tab matched, so one made earlier could be lost.
    Core::Guarded(54512350, [] {
        Core::GetObjectRegistry()->SetString(Names::kInitPages, "");
        UiCommon::GotoPage(MString(Frame::FirstPage(QCoreApplication::arguments())));
    });
    Core::Guarded(85095996, [this] {
        TSplash* splash = Splash();
        if (splash == nullptr) return;
        splash->hide();
        ShowWelcomePage(this);
        // A close that arrives while the welcome page is being shown sets this flag. The window
        // has been hidden by then and must not be brought back.
        if (closing_) return;
        Frame::LoadWindowPosition(this);
        UiCommon::SetAppVisible();
        if (Welcome() != nullptr && Welcome()->isVisible()) Welcome()->raise();
    });
}

// Makes one group window, docks it as a tab of this window and fills it with its pages. The two
// blank tabs that the group's constructor made are then moved between the pages as separators, and
// those not needed are deleted.
void TDockTab::BuildGroup(const Frame::LayoutGroup& layout, const std::string& hideTabs) {
    TDockTab* group = nullptr;
    Core::Guarded(52483975, [&] {
        group = new TDockTab(this);
        QCoreApplication::processEvents();
        PlaceOverSplash(group);
    });
    const QString name = QString::fromStdString(layout.name);
    // A spacer entry gets a caption of four blanks. Trimmed it is empty, which is how
    // PageControlChange knows a tab that may not be chosen.
    group->setWindowTitle("  " + (name == Frame::kSpacerEntry ? QString() : name) + "  ");
    // The name, not the caption, is what page requests are matched with, and it begins the name of
    // every container docked in the group.
    group->setObjectName(name == Frame::kSpacerEntry ? QString() : name);
    group->SetLevel(0);
    const int tab = PageControl->addTab(group, group->windowTitle());
    // Image 0 means none, and a number beyond the list leaves the tab without an icon as well.
    if (layout.image > 0 && layout.image < page_icons.Count())
        PageControl->setTabIcon(tab, TabIcon(page_icons.GetBitmap(layout.image)));
    // The separators mark the full layout's blank tabs only.
    const bool separators = hideTabs.empty();
    if (separators && name == Frame::kSpacerEntry) PageControl->setTabIcon(tab, TabIcon(Frame::SeparatorImage()));
    QList<QPointer<QWidget>> spacers{group->Spacer1, group->Spacer2};

    for (const Frame::LayoutEntry& entry : layout.entries) {
        if (Frame::IsHidden(hideTabs, entry.name) || entry.name == Frame::kSpacerEntry) continue;
        DockOnePage(group, entry.name, entry.index);
    }
    Core::Guarded(94325759, [] { QCoreApplication::processEvents(); });
    const std::vector<int> positions = Frame::SpacerPositions(layout, hideTabs, static_cast<int>(spacers.size()));
    Core::Guarded(34741096, [&] {
        Kit::ColourTabWidget* tabs = group->PageControl;
        for (size_t i = 0; i < positions.size(); ++i) {
            // Looked up anew in each round, since moving one spacer shifts the tabs between its
            // old and new place.
            const int from = tabs->indexOf(spacers[static_cast<qsizetype>(i)]);
            // Pages without a plugin were left out, so a position can lie past the end: position 5
            // among 4 tabs becomes 3, the last one.
            const int to = std::min(positions[i], tabs->count() - 1);
            tabs->MoveTab(from, to);
            if (separators) tabs->setTabIcon(to, TabIcon(Frame::SeparatorImage()));
        }
    });
    Core::Guarded(32282443, [&] {
        // Starts at the first spacer without a position; with one position only the second is
        // deleted. The group's member is cleared first, so that Docked never compares with a
        // deleted page.
        for (qsizetype i = static_cast<qsizetype>(positions.size()); i < spacers.size(); ++i) {
            if (spacers[i] == group->Spacer1) group->Spacer1 = nullptr;
            if (spacers[i] == group->Spacer2) group->Spacer2 = nullptr;
            delete spacers[i].data();
        }
        if (group->PageControl->count() > 1) group->ShowTab(1);
    });
}

// Creates a page from its plugin and puts it with a side bar into a container, which becomes a tab
// of the group. The container's object name is what page requests find; its "tag" property leads
// to the tab's icon.
void TDockTab::DockOnePage(TDockTab* group, const std::string& name, int index) {
    Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(MString(name));
    if (!plugin.IsValid()) return;  // a page that is not there is left out
    auto* form = static_cast<QWidget*>(plugin->Create());
    Core::Guarded(52483975, [&] {
        PlaceOverSplash(form);
        if (TSplash* splash = Splash()) splash->status->setText("Loading " + form->windowTitle() + "...");
    });
    auto* container = new TPageContainer();
    Core::Guarded(29360253, [&] { PlaceOverSplash(container); });
    const QString pageName = QString::fromStdString(name);
    container->setWindowTitle(pageName);
    // For example group "Backup", page "Jobs" and index 1 give "BackupJobs1", in which a request
    // for "backup/jobs" finds "jobs".
    container->setObjectName(group->objectName() + pageName + QString::number(index));
    // Read after the page was created and before the next one is: all pages share this one
    // registry name, and the side bar needs the value that belongs to this page.
    const MString page = Core::GetObjectRegistry()->GetString(MString(Names::kPageName));
    auto* sideBar = new TSideBar(nullptr, page);
    Core::Guarded(52483975, [&] { PlaceOverSplash(sideBar); });
    Core::Guarded(36609621, [&] {
        container->DockPage(form);
        container->DockSideBar(sideBar);
        // The tab shows the container's caption, which starts as the page's
        // own tab text: the container's update then carries every later
        // caption of the page to both.
        const QString pageTab = form->windowTitle().section(',', 0, 0);
        if (!pageTab.isEmpty()) container->setWindowTitle(pageTab);
        const int tab = group->PageControl->addTab(container, container->windowTitle());
        QWidget* icons = form->findChild<QWidget*>("Icons", Qt::FindDirectChildrenOnly);
        auto* pageIcon = icons != nullptr ? icons->findChild<QLabel*>("PageIcon") : nullptr;
        if (pageIcon == nullptr || pageIcon->pixmap().isNull()) return;
        const QImage image = pageIcon->pixmap().toImage();
        const int tag = group->page_icons.Add(image, Frame::kMaskColour);
        container->setProperty("tag", tag);
        group->PageControl->setTabIcon(tab, TabIcon(group->page_icons.GetBitmap(tag)));
        const QString groupCaption = group->TrimmedCaption();
        // These two pages stay open without a current job; the other pages of both groups start
        // grey until UpdateGrayTabs finds one.
        if ((groupCaption == "Backup" || groupCaption == "Restore") && name != "Jobs" && name != "RestoreFrom") {
            // Must directly follow the Add of the coloured image, because SetTabState looks for
            // the grey one at tag + 1.
            group->page_icons.Add(Frame::GreyCopy(image), Frame::kMaskColour);
            group->SetTabState(tab, false);
        }
    });
}

// Polls for a new page request. For "7|backup/files" the main window looks for a tab with "backup"
// in its name, and the backup group then looks for "files" among its own.
void TDockTab::restore_last_pageTimer() {
    Core::Guarded(58301127, [this] {
        const QString value = RegistryString(Names::kGotoPage);
        // The whole value is compared, including the part before the "|". The same page can
        // therefore be asked for again when that part differs.
        if (value == lastGotoRequest) return;
        lastGotoRequest = value;
        // Without a "|" the search gives -1, so the text is taken from position 0, that is whole.
        const QString path = value.mid(value.indexOf('|') + 1);
        QString wanted;
        QString group;
        if (level_ == 1) {
            wanted = path.contains('/') ? path.section('/', 0, 0) : QString();
        } else {
            if (!path.contains('/')) return;
            group = path.section('/', 0, 0);
            wanted = path.mid(path.indexOf('/') + 1);
        }
        if (wanted.isEmpty()) return;
        if (!group.isEmpty() && group != objectName().toLower()) return;
        for (int i = 0; i < PageControl->count(); ++i) {
            // A part of the name is enough and the first match wins, so the order of the tabs
            // matters when several names contain the wanted text.
            if (TabMatchName(i).contains(wanted)) {
                ShowTab(i);
                return;
            }
        }
    });
}

void TDockTab::ShowTab(int index) {
    // A tab the program shows (a page request, the start-up's first tab) is
    // no click: the tab-change check, which Qt would run for any change of
    // the current tab, is the user's alone.
    if (inChange_) return;
    inChange_ = true;
    PageControl->setCurrentIndex(index);
    // Read back instead of copied from index, since Qt keeps the current tab when the index is out
    // of range.
    lastPageIndex = PageControl->currentIndex();
    inChange_ = false;
}

// Qt reports the change after it happened, so a tab that may not be chosen is refused by going
// back to the last accepted one. Going back raises the same signal again, which inChange_ stops at
// the top.
void TDockTab::PageControlChange(int index) {
    if (inChange_ || index < 0) return;
    inChange_ = true;
    // Clears the flag on every way out, also when an exception passes; left set, it would block
    // all later tab changes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inChange_};
    Core::Guarded(89219050, [&] {
        bool accept = !TabCaption(index).trimmed().isEmpty();
        const QString caption = TrimmedCaption();
        // In the backup group every tab but "Backup Jobs" needs a current job; the restore group
        // below follows the same rule with "Restore From".
        if (caption == "Backup" && TabCaption(index).trimmed() != "Backup Jobs" && !HoldsObject(Names::kBackupCurrentJob))
            accept = false;
        if (caption == "Restore" && TabCaption(index).trimmed() != "Restore From" &&
            !HoldsObject(Names::kRestoreCurrentJob))
            accept = false;
        // Tabs may have been removed since the index was stored, so it is checked before it is
        // used.
        if (!accept && lastPageIndex >= 0 && lastPageIndex < PageControl->count())
            PageControl->setCurrentIndex(lastPageIndex);
        lastPageIndex = PageControl->currentIndex();
    });
}

// Enables or greys the tabs of the backup or restore group by its current job; in other windows no
// caption matches and nothing happens. A force other than 0 enables them even without a valid job.
void TDockTab::UpdateGrayTabs(int force) {
    struct Group {
        const char* caption;
        const char* currentJob;
        QString firstTab;  // compared with the caption without blanks
    };
    const Group groups[] = {{"Backup", Names::kBackupCurrentJob, "BackupJobs"},
                            {"Restore", Names::kRestoreCurrentJob, "RestoreFrom"}};
    for (const Group& group : groups) {
        // A job name that was never set leaves the tabs as DockOnePage made them.
        if (TrimmedCaption() != group.caption || !Core::GetObjectRegistry()->Exists(MString(group.currentJob))) continue;
        const bool on = force != 0 || Core::GetObjectRegistry()->Get(MString(group.currentJob)).IsValid();
        for (int i = 0; i < PageControl->count(); ++i) {
            const QString text = TabCaption(i);
            // Passes over the blank separator tabs, whose trimmed text is empty.
            if (text.trimmed().size() <= 2) continue;
            const bool tabOn = on || QString(text).remove(' ') == group.firstTab;
            const bool enabled = PageControl->isTabEnabled(i);
            // Touches only tabs whose state differs, so repeated notices do not set colours and
            // icons again.
            if (tabOn != enabled) SetTabState(i, tabOn);
        }
    }
}

void TDockTab::refresh_menu_statesTimer() {
    // The timer was started by the opening of a menu, and one refresh per opening is enough.
    refresh_menu_states->stop();
    const bool backup = HoldsObject(Names::kBackupCurrentJob);
    const bool restore = HoldsObject(Names::kRestoreCurrentJob);
    // "JobsBackup1" is left out here, as "RestoreFrom1" is below: a job is chosen on those pages,
    // so they stay available without one.
    for (const char* item : {"SelectFiles1", "SaveTo1", "Settings2", "Schedule1", "RunBackup1"})
        if (auto* action = MainMenu1->findChild<QAction*>(item)) action->setEnabled(backup);
    for (const char* item : {"SelectFiles2", "RestoreTo1", "RunRestore1"})
        if (auto* action = MainMenu1->findChild<QAction*>(item)) action->setEnabled(restore);
}

// Builds the menu bar from two tables, then connects the items without a page by their names.
// Those names are also used by refresh_menu_statesTimer, so a renamed item has to be changed in
// all these places.
void TDockTab::BuildMenu() {
    const std::vector<SubMenu> menus = {
        {"N1", " ", {}},
        {"File1", "File  ",
         {{"CreateJob1", "Create New Job", "", nullptr},
          {"SaveChanges1", "Save Changes", "Ctrl+S", nullptr},
          {"Exit1", "_Exit", "", nullptr}}},
        {"View1", "View  ", {}},
        {"Help1", "Help  ",
         {{"Help2", "Help", "F1", nullptr},
          {"Manual1", "Manual", "", nullptr},
          {"Resources1", "Resources", "", nullptr},
          {"About1", "_About", "", nullptr}}},
        {"N2", "  ", {}},
    };
    const std::vector<SubMenu> views = {
        {"Backup1", "&Backup  ",
         {{"JobsBackup1", "Backup &Jobs", "", "backup/jobs"},
          {"SelectFiles1", "Select &Files", "", "backup/files"},
          {"SaveTo1", "Save &To", "", "backup/saveto"},
          {"Settings2", "Job &Settings", "", "backup/jobsettings"},
          {"Schedule1", "S&chedule", "", "backup/schedule"},
          {"RunBackup1", "&Run Backup", "", "backup/jobstatus"}}},
        {"Restore1", "&Restore  ",
         {{"RestoreFrom1", "Restore From", "", "restore/restorefrom"},
          {"SelectFiles2", "Select Files", "", "restore/files"},
          {"RestoreTo1", "Restore To", "", "restore/restoreto"},
          {"RunRestore1", "Run Restore", "", "restore/jobstatus"}}},
        {"Settings1", "&Settings  ",
         {{"General1", "General", "", "settings/general"}, {"UISettings1", "UI Settings", "", "settings/ui"}}},
        {"Logs1", "&Logs  ",
         {{"BackupLog1", "Backup Log", "", "logs/backup"},
          {"RestoreLog1", "Restore Log", "", "logs/restore"},
          {"GeneralLog1", "General Log", "", "logs/general"}}},
        {"ViewHelp1", "&Help", {{"ViewHelp2", "&Help", "", "help/help"}, {"ViewManual1", "&Manual", "", "help/manual"}}},
    };
    const auto fill = [this](QMenu* menu, const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            QString caption = QString(item.caption).trimmed();
            if (caption.contains('_')) {
                menu->addSeparator();
                // "_Exit" adds a separator and leaves "Exit" as the caption.
                caption = caption.mid(caption.indexOf('_') + 1);
            }
            QAction* action = menu->addAction(caption);
            action->setObjectName(item.name);
            if (*item.shortcut != '\0') {
                action->setShortcut(QKeySequence(item.shortcut));
                // Lets F1 and Ctrl+S work while another window of the program is active; adding
                // the action to this window as well keeps the shortcut from depending on the menu
                // alone.
                action->setShortcutContext(Qt::ApplicationShortcut);
                addAction(action);
            }
            if (item.page != nullptr) {
                const std::string page = item.page;
                connect(action, &QAction::triggered, this, [page] { UiCommon::GotoPage(MString(page)); });
            }
        }
    };
    const auto submenu = [this](QMenu* parent, const SubMenu& definition) {
        QMenu* menu = parent != nullptr ? parent->addMenu(QString(definition.caption).trimmed())
                                        : MainMenu1->addMenu(QString(definition.caption).trimmed());
        menu->setObjectName(definition.name);
        menu->menuAction()->setObjectName(QString(definition.name) + "Action");
        return menu;
    };
    // The panels' colours are read once, here, so the menu has to be built after TranslateColors
    // has run.
    auto* look = new Frame::MenuLook({FillOf(ActiveLine), FillOf(ActiveFill), FillOf(DefaultSubMenu),
                                      FillOf(GradientFrom), FillOf(GradientTo)});
    // setStyle does not take ownership, so the menu bar is made the parent and deletes the style
    // with itself.
    look->setParent(MainMenu1);
    MainMenu1->setStyle(look);
    for (const SubMenu& definition : menus) {
        if (definition.items.empty() && std::string_view(definition.name) != "View1") {
            // The dots at the bar's left end and the filler: drawn, never chosen.
            QAction* mark = MainMenu1->addAction(definition.caption);
            mark->setObjectName(definition.name);
            mark->setEnabled(false);
            continue;
        }
        QMenu* menu = submenu(nullptr, definition);
        if (std::string_view(definition.name) == "View1") {
            for (const SubMenu& view : views) {
                QMenu* inner = submenu(menu, view);
                fill(inner, view.items);
                // The states are renewed shortly after the menu opens, not kept up to date all the
                // time.
                if (std::string_view(view.name) == "Backup1" || std::string_view(view.name) == "Restore1")
                    connect(inner, &QMenu::aboutToShow, refresh_menu_states, [this] { refresh_menu_states->start(); });
            }
        }
        fill(menu, definition.items);
    }
    const auto on = [this](const char* name, auto handler) {
        connect(MainMenu1->findChild<QAction*>(name), &QAction::triggered, this, handler);
    };
    on("CreateJob1", [] {
        UiCommon::GotoPage(MString(Names::kBackupJobs));
        JobsCommand("new");
    });
    on("SaveChanges1", [] { JobsCommand("save"); });
    on("Exit1", [this] { close(); });
    on("Help2", [this] { Frame::ShowHelpFor(this); });
    on("Manual1", [] { Frame::OpenManual(); });
    on("About1", [this] { ShowAbout(this); });
    // No handler is connected to this item, so it stays hidden.
    MainMenu1->findChild<QAction*>("Resources1")->setVisible(false);
    // A style set on the menu bar does not pass to its child widgets, so each menu needs it set by
    // itself.
    for (QMenu* menu : MainMenu1->findChildren<QMenu*>()) menu->setStyle(look);
}

void TDockTab::ApplyMinimumSize() {
    // At a width of 600 or less no minimum applies, so the main window can be fitted into a small
    // splash area without being forced up to 730. At 800 the minimum of 730 by 552 holds.
    if (level_ == 1 && width() > 600)
        setMinimumSize(730, 552);
    else
        setMinimumSize(0, 0);
}

void TDockTab::resizeEvent(QResizeEvent* event) {
    Forms::TForm::resizeEvent(event);
    // A new minimum can enlarge the window and bring on another resize. It settles there, because
    // a width of 730 passes the same test and sets the same minimum.
    ApplyMinimumSize();
}

void TDockTab::closeEvent(QCloseEvent* event) {
    Core::Guarded(39410807, [&] {
        // Set before events are handled below, so that a start-up still in progress sees it and
        // does not show the window again.
        closing_ = true;
        hide();
        // Lets the hiding take effect on the screen before the saving starts.
        QCoreApplication::processEvents();
        if (level_ == 1) {
            Frame::SaveWindowPosition(this);
            // The process ends without unloading its libraries.
            UiCommon::SaveColorReference();
        }
        Frame::ArmCloseWatcher();
        // Closing a group must not end the program; closing the main window has to do so itself,
        // as Qt's automatic quit was turned off.
        if (level_ == 1) QCoreApplication::quit();
    });
    event->accept();
}
