/*
 * Frames one docked page with a title strip, a side column and a status bar, and keeps them
 * current by polling. One timer copies the page's window title to the tab and the title strip from
 * construction on; when the tab name changes it restarts the layout timer, which names and places
 * the links to the neighbouring tabs. A third timer shows the running action and turns Escape into
 * a cancel request. The last two run while the container is shown. The tab control is not stored
 * but searched among the parents when needed, so the container may be built first and docked
 * later.
 */
#include "PageContainerForm.h"

#include "ColorTranslator.h"
#include "Object/Exception.h"
#include "QtText.h"
#include "kit/ObjectNames.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

using Kit::MakeNamed;

namespace {

constexpr int kStatusTick = 31870264;
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

// The moving block's place, shared by every container.
int blockPosition = 1;

// A plain child widget does not paint its palette's window colour by itself, so the automatic fill
// has to be switched on as well.
void Fill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// With the default, invalid colour the panel stays unfilled and its parent's ground shows through.
QWidget* Panel(const char* name, QWidget* parent, QColor colour = QColor()) {
    auto* panel = MakeNamed<QWidget>(name, parent);
    if (colour.isValid()) Fill(panel, colour);
    return panel;
}

bool IsBlank(const QTabWidget* tabs, int index) { return tabs->tabText(index).trimmed().isEmpty(); }

}  // namespace

TPageContainer::TPageContainer(QWidget* parent) : QWidget(parent) {
    setObjectName("PageContainer");
    setWindowTitle("PageContainer");
    Fill(this, QColor(240, 240, 240));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);

    MainPanel = Panel("MainPanel", this);
    MainBar = Panel("MainBar", MainPanel);
    // The layout is made empty here and filled by DockPage, which uses it without a test, as
    // DockSideBar does with the one of LeftBar.
    new QVBoxLayout(MainBar);
    MainBar->layout()->setContentsMargins(0, 0, 0, 0);
    TitlePanel = Panel("TitlePanel", MainPanel, QColor(254, 255, 255));
    TitlePanel->setFixedHeight(25);
    PageLabel = MakeNamed<QLabel>("PageLabel", "Page Title", TitlePanel);
    QFont bold = PageLabel->font();
    bold.setBold(true);
    PageLabel->setFont(bold);
    // The title strip has no layout: title and links are placed by hand, so the label must be
    // resized after each change of text for the room beside it to be measured correctly.
    PageLabel->move(8, 5);
    PageLabel->adjustSize();
    Prev = Panel("Prev", TitlePanel);
    LPrev = MakeNamed<QLabel>("LPrev", "Back to Previous", Prev);
    Prev->hide();
    Next = Panel("Next", TitlePanel);
    LNext = MakeNamed<QLabel>("LNext", "Continue to Next", Next);
    Next->hide();
    // A QLabel has no clicked signal, so hovering and clicking reach the links through
    // eventFilter.
    for (QLabel* link : {LPrev, LNext}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    auto* mainColumn = new QVBoxLayout(MainPanel);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addWidget(TitlePanel);
    mainColumn->addWidget(MainBar, 1);

    LeftPanel = Panel("LeftPanel", this);
    LeftPanel->setFixedWidth(157);
    LeftBar = Panel("LeftBar", LeftPanel);
    auto* leftColumn = new QVBoxLayout(LeftPanel);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(LeftBar);
    new QVBoxLayout(LeftBar);
    LeftBar->layout()->setContentsMargins(0, 0, 0, 0);
    SplitPanel = Panel("SplitPanel", this, QColor(128, 128, 128));
    SplitPanel->setFixedWidth(1);
    body->addWidget(LeftPanel);
    body->addWidget(SplitPanel);
    body->addWidget(MainPanel, 1);

    StatusBar = Panel("StatusBar", this, QColor(241, 240, 240));
    StatusBar->setFixedHeight(26);
    outer->addWidget(StatusBar);
    auto* statusRow = new QHBoxLayout(StatusBar);
    statusRow->setContentsMargins(6, 2, 6, 0);
    PText = Panel("PText", StatusBar);
    auto* textRow = new QHBoxLayout(PText);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->addWidget(MakeNamed<QLabel>("Label1", "Status:", PText));
    a_title = MakeNamed<QLabel>("a_title", "Estimating Job Size", PText);
    a_title->setFont(bold);
    a_title->setStyleSheet("color: grey");
    textRow->addWidget(a_title);
    PText->hide();
    PGfx = Panel("PGfx", StatusBar);
    // The fixed size keeps the row from shifting when the gauge and the moving block, which share
    // one place inside it, are both hidden.
    PGfx->setFixedSize(140, 20);
    PProgress = Panel("PProgress", PGfx);
    PProgress->setGeometry(4, 4, 132, 12);
    progress = MakeNamed<QProgressBar>("progress", PProgress);
    progress->setGeometry(0, 0, 132, 12);
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    // A flat gauge: the done part in sky blue on white inside a black frame.
    progress->setStyleSheet(QString("QProgressBar { border: 1px solid black; background: white; }"
                                    "QProgressBar::chunk { background: %1; }")
                                .arg(kSkyBlue.name()));
    PProgress->hide();
    PAction = Panel("PAction", PGfx);
    PAction->setGeometry(4, 4, 132, 12);
    b_action = MakeNamed<Kit::Shape>("b_action", Qt::white, Qt::black, PAction);
    b_action->setGeometry(0, 0, 132, 12);
    // A child of b_action, so its position counts from the frame's left edge and it can travel 132
    // - 24 = 108 pixels.
    p_action = MakeNamed<Kit::Shape>("p_action", kSkyBlue, QColor(), b_action);
    p_action->setGeometry(1, 0, 24, 11);
    PAction->hide();
    PCancel = Panel("PCancel", StatusBar);
    auto* cancelRow = new QHBoxLayout(PCancel);
    cancelRow->setContentsMargins(0, 0, 0, 0);
    a_cancel = MakeNamed<QLabel>("a_cancel", "To Cancel Press ESC", PCancel);
    cancelRow->addWidget(a_cancel);
    PCancel->hide();
    statusRow->addWidget(PText);
    statusRow->addWidget(PGfx);
    statusRow->addStretch(1);
    statusRow->addWidget(PCancel);

    resize = MakeNamed<QTimer>("resize", this);
    resize->setInterval(100);
    update = MakeNamed<QTimer>("update", this);
    update->setInterval(500);
    status_update = MakeNamed<QTimer>("status_update", this);
    status_update->setInterval(100);
    connect(resize, &QTimer::timeout, this, &TPageContainer::resizeTimer);
    connect(update, &QTimer::timeout, this, &TPageContainer::updateTimer);
    connect(status_update, &QTimer::timeout, this, &TPageContainer::status_updateTimer);
    // The title follows the page even out of sight (its tab shows it); the
    // links and the status bar are drawn only while the container is shown.
    update->start();
    // Comes last, when the panels above exist and can be recoloured.
    UiCommon::TranslateColors(this);
}

void TPageContainer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without pending runs this gives a single layout after 100 ms, since the timer stops itself
    // on that tick.
    resize->start();
    status_update->start();
}

void TPageContainer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The number of runs left is not cleared, so a layout series broken off here goes on when the
    // container is shown again.
    resize->stop();
    status_update->stop();
}

// The form docked first is the one whose window title names the tab and the title strip.
void TPageContainer::DockPage(QWidget* form) { MainBar->layout()->addWidget(form); }
void TPageContainer::DockSideBar(QWidget* sideBar) { LeftBar->layout()->addWidget(sideBar); }

int TPageContainer::BlockPosition() { return blockPosition; }

QTabWidget* TPageContainer::Tabs(int* index) const {
    // QTabWidget keeps its pages in an inner stack, so it is not the direct parent. A tab control
    // further out does not know this container as a page and gives -1, and the search goes on.
    // When nothing is found the index is set to -1 along with the null result.
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(above)) {
            *index = tabs->indexOf(const_cast<TPageContainer*>(this));
            if (*index >= 0) return tabs;
        }
    }
    *index = -1;
    return nullptr;
}

// Finds the tab a link leads to from index, with step 1 for forward and -1 for back; -1 means no
// link.
int TPageContainer::LinkTarget(const QTabWidget* tabs, int index, int step) const {
    int target = index + step;
    if (step < 0 && index <= 1) return -1;  // the first real tab follows the blank indent tab
    if (target < 0 || target >= tabs->count()) return -1;
    // Steps over one blank tab: from 2 with 3 blank the target becomes 4. Two blank tabs in a row,
    // or a blank one at the end, leave a blank target and so no link.
    if (IsBlank(tabs, target) && target + step >= 0 && target + step < tabs->count()) target += step;
    // A blank or hidden tab is nowhere to go: the link would read "Continue
    // to" and lead to an empty page.
    if (IsBlank(tabs, target) || !tabs->isTabVisible(target)) return -1;
    return target;
}

// Sizes a link to its text and sets its right edge at right; extra is the padding, half of it on
// either side.
void TPageContainer::PlaceLink(QWidget* link, QLabel* label, int extra, int right) {
    // Lets pending events run before measuring, so timers and other handlers may be entered from
    // inside this call.
    QCoreApplication::processEvents();
    label->adjustSize();
    link->resize(label->width() + extra, TitlePanel->height());
    label->move(extra / 2, (TitlePanel->height() - label->height()) / 2);
    link->move(right - link->width(), 0);
    // The link gives way to the title: when the title ends at 200 the link must start at 217 or
    // later, otherwise it is hidden.
    link->setVisible(PageLabel->geometry().right() + 16 < link->x());
}

void TPageContainer::resizeTimer() {
    // A missing property reads as 0, so a plain start runs once. After RelayLinks sets 100 the
    // timer ticks 101 times, about ten seconds, and so picks up names and widths that settle late.
    if (resize->property("runs").toInt() <= 0)
        resize->stop();
    else
        resize->setProperty("runs", resize->property("runs").toInt() - 1);
    int b = -1;
    QTabWidget* tabs = Tabs(&b);
    if (tabs == nullptr) {
        // Forgets the last layout, so that docking again places the links even if the values are
        // the same as before.
        laidOut_ = LinkInputs();
        Prev->hide();
        Next->hide();
        return;
    }
    const int forward = LinkTarget(tabs, b, 1);
    const int back = LinkTarget(tabs, b, -1);
    // Holds what the placement depends on. While none of it changes the tick ends below, without
    // moving widgets or processing events.
    const LinkInputs inputs{tabs,
                            b,
                            forward < 0 ? QString() : tabs->tabText(forward),
                            back < 0 ? QString() : tabs->tabText(back),
                            TitlePanel->size(),
                            PageLabel->geometry().right()};
    if (inputs == laidOut_) return;
    // Stored before the links are placed, because PlaceLink processes events: a tick nested in
    // there sees the same inputs and returns at once.
    laidOut_ = inputs;
    // The forward link is settled first, since the place of the back link depends on whether it is
    // visible.
    if (forward < 0) {
        Next->hide();
    } else {
        LNext->setText("Continue to " + tabs->tabText(forward));
        PlaceLink(Next, LNext, 28, TitlePanel->width() - 8);
    }
    if (back < 0) {
        Prev->hide();
    } else {
        LPrev->setText("Back to " + tabs->tabText(back));
        // Leaves 8 pixels between the links: with a strip of 600 and a forward link of 150, that
        // one starts at 442 and the back link ends at 434. If the forward link is hidden, the back
        // link may reach to 592.
        const int right = TitlePanel->width() - (Next->isVisible() ? Next->width() + 8 : 0) - 8;
        PlaceLink(Prev, LPrev, 24, right);
    }
}

void TPageContainer::updateTimer() {
    // The flag stops a second entry while an update is still at work; with no page docked there is
    // no title to read.
    if (inUpdate_ || MainBar->layout()->count() == 0) return;
    inUpdate_ = true;
    const QWidget* page = MainBar->layout()->itemAt(0)->widget();
    const QString text = page != nullptr ? page->windowTitle() : QString();
    // The first comma divides the tab name from the title: "Jobs,Saved jobs" gives the tab "Jobs"
    // and the title "Saved jobs". Without a comma the whole text serves as both.
    const qsizetype comma = text.indexOf(',');
    const QString tab = comma >= 0 ? text.left(comma) : text;
    const QString title = comma >= 0 ? text.mid(comma + 1) : text;
    // The container's own window title remembers the tab name last taken over, so the tab and the
    // links are touched only on a change. An empty name keeps the old one.
    if (!tab.isEmpty() && tab != windowTitle()) {
        setWindowTitle(tab);
        int index = -1;
        if (QTabWidget* tabs = Tabs(&index)) {
            tabs->setTabText(index, tab);
            // The links of the other containers of the group may name this
            // tab: a tab shown first names its neighbour as it read then.
            for (int i = 0; i < tabs->count(); ++i)
                if (auto* other = dynamic_cast<TPageContainer*>(tabs->widget(i)); other != nullptr && other != this)
                    other->RelayLinks();
        }
        RelayLinks();
    }
    if (!title.isEmpty() && title != PageLabel->text()) {
        PageLabel->setText(title);
        PageLabel->adjustSize();
    }
    inUpdate_ = false;
}

void TPageContainer::RelayLinks() {
    // A hidden container just notes the runs, and showEvent starts the timer later.
    resize->setProperty("runs", 100);
    if (isVisible()) resize->start();
}

void TPageContainer::status_updateTimer() {
    if (inStatus_ || !isVisible()) return;
    inStatus_ = true;
    // An exception must not leave this function, or inStatus_ would stay set and the status bar
    // would stand still from then on. The returns inside leave just the lambda, so the reset below
    // is reached after them too.
    Core::GuardedNoThrow(kStatusTick, [&] {
        // Read on each tick that gets this far, whether or not an action runs, and the answer
        // counts for this tick alone.
        const bool escape = escape_.TakeEscape();
        // Fetched on the first tick while shown, then kept.
        if (!handler_.IsValid()) handler_ = MProgressHandler::Install();
        Core::MReference<Core::IProgressAction> current = handler_->GetCurrentAction();
        // An action of another class has no cancel or gauge flags to read and is treated like none
        // at all.
        auto* action = current.IsValid() ? dynamic_cast<MProgressAction*>(current.GetObject()) : nullptr;
        if (action == nullptr) {
            blockPosition = 1;
            PText->hide();
            PCancel->hide();
            PAction->hide();
            PProgress->hide();
            return;
        }
        const Core::MString name = action->GetName();
        // An action without a name leaves the status text as it was.
        if (name.Length() > 0) {
            PText->show();
            a_title->setText(ToQt(name));
        }
        if (action->IsCancellable()) {
            PCancel->show();
            if (escape) action->Cancel();
        }
        if (action->HasProgress()) {
            PProgress->show();
            // The gauge and the moving block lie on the same spot, so showing one hides the other.
            PAction->hide();
            progress->setValue(action->GetProgress());
            return;
        }
        PAction->move(PProgress->x(), PAction->y());
        PProgress->hide();
        PAction->show();
        // Moves 2 pixels a tick: 1, 3, 5 and so on up to 107; 109 would pass the limit of 132 - 24
        // = 108 and starts again at 1. As the place is shared, the block carries on from there
        // when another page comes to the front.
        blockPosition += 2;
        if (blockPosition > b_action->width() - p_action->width()) blockPosition = 1;
        p_action->move(blockPosition, p_action->y());
    });
    inStatus_ = false;
}

bool TPageContainer::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    // A watched object that is no label casts to null, matches neither link and goes to the base
    // class.
    if (link != LPrev && link != LNext) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        QFont font = link->font();
        // Entering underlines the link and leaving clears it; the event still goes on to the
        // label.
        font.setUnderline(event->type() == QEvent::Enter);
        link->setFont(font);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        if (link == LPrev)
            LPrevClick();
        else
            LNextClick();
        // The click is used up here and does not reach the label; releases of other buttons do.
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TPageContainer::LPrevClick() {
    int b = -1;
    QTabWidget* tabs = Tabs(&b);
    // The first tab, or a container outside a tab control, has nothing before it.
    if (tabs == nullptr || b <= 0) return;
    int target = b - 1;
    // Skips one blank tab: from 3 with 2 blank the step leads to 1.
    if (IsBlank(tabs, target) && target - 1 >= 0) target -= 1;
    tabs->setCurrentIndex(target);
}

void TPageContainer::LNextClick() {
    int b = -1;
    QTabWidget* tabs = Tabs(&b);
    if (tabs == nullptr) return;
    // Worked out again at the click, since tabs may have been renamed or hidden after the link was
    // placed; -1 leaves the current tab in front.
    const int target = LinkTarget(tabs, b, 1);
    if (target >= 0) tabs->setCurrentIndex(target);
}
