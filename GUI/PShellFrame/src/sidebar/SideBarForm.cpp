#include "sidebar/SideBarForm.h"

#include "ColorTranslator.h"
#include "kit/ObjectNames.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RegistryText.h"
#include "sidebar/MSidePage.h"
#include "sidebar/SelectJobEvent.h"

#include <QDir>
#include <QEvent>
#include <QVBoxLayout>

namespace {

namespace Names = Core::RegistryNames;

const QColor kGroupColour(245, 249, 251);
const QColor kPanelColour(49, 107, 174);
const QColor kHelpColour(0, 46, 99);
constexpr int kRowStep = 24;
// Where the templates stand, and with them the first task row. The templates
// are moved out of sight once rows are built (and again when Tasks is
// maximised), so every later build places its rows from here, not from them.
constexpr QPoint kFirstIcon(8, 24);
constexpr QPoint kFirstTask(32, 24);
// Every task label ever made gets the next number after its word.
int taskSerial = 0;

std::function<void()>& ContextHelpHook() {
    static std::function<void()> hook;
    return hook;
}

Kit::CollapsiblePanel* MakePanel(const char* name, const char* caption, int fullHeight, Kit::PanelGroup* group) {
    auto* panel = Kit::MakeNamed<Kit::CollapsiblePanel>(name, group);
    panel->SetCaption(caption);
    panel->SetFullHeight(fullHeight);
    group->AddPanel(panel);
    return panel;
}

void Style(Kit::CollapsiblePanel* panel, QColor frame) {
    panel->SetColor(Qt::white);
    panel->SetShadowColor(frame);
    panel->SetCollapsColor(frame);
    // The caption is drawn in the frame's colour: under the mouse the bar
    // takes that colour and the caption turns white.
    panel->SetHoverColor(frame);
    panel->SetHoverFontColor(Qt::white);
}

// A rich-text label that starts with "N/A" and fills its panel's content.
Kit::RichLabel* MakeText(const char* name, Kit::CollapsiblePanel* panel) {
    auto* text = Kit::MakeNamed<Kit::RichLabel>(name, panel->Content());
    text->setText(Names::kNoDetails);
    text->setFont(QFont("Tahoma", 8));
    auto* column = new QVBoxLayout(panel->Content());
    column->setContentsMargins(8, 4, 8, 4);
    column->addWidget(text);
    return text;
}

void SetUnderline(QLabel* label, bool underline) {
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

}  // namespace

TSideBar::TSideBar(QWidget* owner, const Core::MString& page) : QWidget(owner), page_(page) {
    Core::Guarded(24406917, [&] {
        setObjectName("SideBar");
        setWindowTitle("SideBar");
        resize(182, 740);
        BuildPanels();
        // The built-in look first; the colour table's own lines change it.
        ApplyStyler();
        UiCommon::TranslateHeldColors(this);
        sidePage_ = Core::MReference<MSidePage>(new MSidePage(page_, this));
        sidePage_->Attach();
        ChoosePanels();
        if (page_ == Core::MString(Names::kBackupFiles)) {
            searchRefresher_ = Core::MReference<SelectJobEvent>(new SelectJobEvent(this));
            searchRefresher_->Attach();
        }
    });
}

TSideBar::~TSideBar() {
    Core::GuardedNoThrow(50736028, [&] {
        if (searchRefresher_.IsValid()) searchRefresher_->Detach();
        sidePage_->Detach();
    });
}

void TSideBar::SetContextHelpHook(std::function<void()> hook) { ContextHelpHook() = std::move(hook); }

void TSideBar::BuildPanels() {
    pg = Kit::MakeNamed<Kit::PanelGroup>("pg", this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pg);
    // The group may be shorter than its panels: the lowest are cut off until
    // pgResize folds Details and Tasks.
    pg->setMinimumSize(1, 1);
    pg->installEventFilter(this);

    Tasks = MakePanel("Tasks", "Tasks", 73, pg);
    task_icon_template = Kit::MakeNamed<QLabel>("task_icon_template", Tasks);
    task_icon_template->setGeometry(QRect(kFirstIcon, QSize(17, 17)));
    task_template = Kit::MakeNamed<QLabel>("task_template", Tasks);
    task_template->move(kFirstTask);
    task_template->setFont(QFont("Tahoma", 8));
    QPalette black = task_template->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    task_template->setPalette(black);
    task_template->setCursor(Qt::PointingHandCursor);
    connect(Tasks, &Kit::CollapsiblePanel::maximized, this, [this] { TasksMaximize(); });

    Search = MakePanel("Search", "Search", 161, pg);
    QWidget* area = Search->Content();
    // Placed for the bar the side bar is docked in (the page container's
    // left bar, 157 wide), whose panels leave their content 147 pixels.
    (Kit::MakeNamed<QLabel>("search_label", "Search For:", area))->setGeometry(8, 6, 131, 16);
    search_for = Kit::MakeNamed<QLineEdit>("search_for", area);
    search_for->setGeometry(8, 24, 101, 22);
    do_search = Kit::MakeNamed<QPushButton>("do_search", ">", area);
    do_search->setGeometry(113, 24, 26, 22);
    (Kit::MakeNamed<QLabel>("look_in_label", "Look In:", area))->setGeometry(8, 56, 131, 16);
    look_in = Kit::MakeNamed<QLineEdit>("look_in", area);
    look_in->setGeometry(8, 74, 101, 22);
    look_in->setText(QDir::homePath());
    do_browse = Kit::MakeNamed<QPushButton>("do_browse", "...", area);
    do_browse->setGeometry(113, 74, 26, 22);
    connect(do_search, &QPushButton::clicked, this, [this] { do_searchClick(); });
    connect(search_for, &QLineEdit::returnPressed, this, [this] { do_searchClick(); });
    connect(do_browse, &QPushButton::clicked, this, [this] { do_browseClick(); });

    Summary = MakePanel("Summary", "Summary", 161, pg);
    t_summary = MakeText("t_summary", Summary);
    Details = MakePanel("Details", "Details", 136, pg);
    t_details = MakeText("t_details", Details);

    Help = MakePanel("Help", "Help", 136, pg);
    t_help = MakeText("t_help", Help);
    Panel1 = Kit::MakeNamed<QLabel>("Panel1", "Read More", Help->Content());
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    SetUnderline(Panel1, true);
    Panel1->setCursor(Qt::PointingHandCursor);
    Panel1->installEventFilter(this);
    static_cast<QVBoxLayout*>(Help->Content()->layout())->addWidget(Panel1);
}

// The panels' styler: it gives the group and the panels their look after the
// colour table has been applied (the table answers the form's own colour for
// every key it does not hold).
void TSideBar::ApplyStyler() {
    pg->SetColor(kGroupColour);
    pg->SetColorTo(kGroupColour);
    for (Kit::CollapsiblePanel* panel : {Tasks, Search, Summary, Details}) Style(panel, kPanelColour);
    Style(Help, kHelpColour);
}

// The page names its panels in "<page>/sidebars"; a plain substring test, so
// an absent or empty list hides them all.
void TSideBar::ChoosePanels() {
    const Core::MString chosen = RegistryText(page_ + Names::kSidebarsSuffix);
    const std::pair<const char*, Kit::CollapsiblePanel*> panels[] = {
        {"search", Search}, {"tasks", Tasks}, {"summary", Summary}, {"details", Details}, {"help", Help}};
    for (const auto& [name, panel] : panels)
        if (chosen.Pos(name) == 0) panel->hide();
}

void TSideBar::BuildTaskRows(Core::MReference<CommandList> commands) {
    Core::Guarded(35573912, [&] {
        for (QWidget* row : taskRows_) delete row;
        taskRows_.clear();
        int i = 0;
        for (int k = 0; commands.IsValid() && k < commands->Count(); ++k) {
            const Core::MReference<MCommand> command = commands->Get(k);
            const QString name = ToQt(command->GetName()) + "_" + QString::number(++taskSerial);
            auto* label = Kit::MakeNamed<QLabel>(name.toUtf8().constData(), ToQt(command->GetCaption()), Tasks);
            label->setFont(task_template->font());
            label->setPalette(task_template->palette());
            label->setCursor(Qt::PointingHandCursor);
            label->move(kFirstTask.x(), kFirstTask.y() + kRowStep * i);
            label->adjustSize();
            label->installEventFilter(this);
            label->show();
            auto* icon = new QLabel(Tasks);
            const QPixmap glyph = command->GetGlyph();
            icon->setPixmap(glyph);
            icon->setAttribute(Qt::WA_TranslucentBackground);
            icon->setGeometry(kFirstIcon.x(), kFirstIcon.y() + kRowStep * i, glyph.width(), glyph.height());
            icon->show();
            taskRows_.push_back(label);
            taskRows_.push_back(icon);
            ++i;
        }
        Tasks->SetFullHeight(25 * i + 25);
        task_template->move(-100, task_template->y());
        task_icon_template->move(-100, task_icon_template->y());
        if (i > 0 && Tasks->isHidden()) Tasks->show();
    });
}

void TSideBar::task_templateClick(QLabel* task) {
    Core::Guarded(57017348, [&] {
        const QString name = task->objectName();
        sidePage_->RunCommand(FromQt(name.left(name.indexOf('_'))));
    });
}

void TSideBar::Panel1Click() {
    if (ContextHelpHook()) ContextHelpHook()();
}

void TSideBar::TasksMaximize() {
    task_template->move(task_template->x(), -100);
    task_icon_template->move(1000, task_icon_template->y());
}

void TSideBar::pgResize() {
    if (pg->height() < Details->y() + Details->FullHeight() + 8) Details->Collapse();
    if (pg->height() < Tasks->y() + Tasks->FullHeight() + 32) Tasks->Collapse();
}

void TSideBar::FormPaint() {
    Core::GuardedNoThrow(66328105, [&] {
        const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
        if (!(RegistryText(Names::kCurrentPage) == page_)) registry->SetString(Names::kCurrentPage, page_);
    });
}

bool TSideBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pg) {
        if (event->type() == QEvent::Resize) pgResize();
        if (event->type() == QEvent::Paint) FormPaint();
        return false;
    }
    if (watched == Panel1) {
        if (event->type() == QEvent::MouseButtonRelease) Panel1Click();
        return false;
    }
    auto* task = qobject_cast<QLabel*>(watched);
    if (task == nullptr) return false;
    switch (event->type()) {
        case QEvent::Enter: SetUnderline(task, true); break;
        case QEvent::Leave: SetUnderline(task, false); break;
        case QEvent::MouseButtonRelease:
            Core::GuardedNoThrow(57017349, [&] { task_templateClick(task); });
            break;
        default: break;
    }
    return false;
}
