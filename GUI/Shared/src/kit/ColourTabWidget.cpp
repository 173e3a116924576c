/*
 * Provides a tab widget whose tabs can have a colour per page. The tab bar paints the tabs itself
 * and asks its owner for the colours; for an ordinary tab the owner asks the page, which answers
 * with its own colour or the owner's default. A page finds its tab widget by climbing its parents,
 * so a colour change can repaint the bar.
 */
#include "kit/ColourTabWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

namespace Kit {

namespace {

// The tab bar of a ColourTabWidget: every tab kTabHeight high, drawn in the
// widget's colours.
class ColourTabBar : public QTabBar {
public:
    explicit ColourTabBar(ColourTabWidget* owner) : QTabBar(owner), owner_(owner) {
        setObjectName("qt_tabbar");
        // Without tracking, move events arrive just while a button is held, and hovering would go
        // unnoticed.
        setMouseTracking(true);
        setDrawBase(false);
    }

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(ColourTabWidget::kTabHeight);
        return size;
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Gives -1 beside the tabs, the same value hovered_ has when no tab is under the mouse.
        const int at = tabAt(event->position().toPoint());
        if (at != hovered_) {
            hovered_ = at;
            update();
        }
        QTabBar::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override {
        hovered_ = -1;
        update();
        QTabBar::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), owner_->TabBackGroundColor());
        for (int i = 0; i < count(); ++i) {
            const QRect area = tabRect(i).adjusted(1, 2, -1, 0);
            const bool hovered = i == hovered_ && isTabEnabled(i);
            // The current tab keeps the active colour even under the mouse, and a disabled tab
            // does not react to hovering; the page's own colour comes last.
            const QColor fill = i == currentIndex() ? owner_->ActiveColor()
                                : hovered           ? owner_->TabHoverColor()
                                                    : owner_->FillOf(i);
            painter.fillRect(area, fill);
            painter.setPen(hovered ? owner_->TabHoverBorder() : owner_->TabBorderColor());
            painter.drawRect(area.adjusted(0, 0, -1, -1));
            QRect textArea = area.adjusted(6, 0, -6, 0);
            const QIcon icon = tabIcon(i);
            if (!icon.isNull()) {
                const QSize size = iconSize();
                const QRect place(textArea.left(), area.center().y() - size.height() / 2, size.width(), size.height());
                icon.paint(&painter, place, Qt::AlignCenter, isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
                // QRect's right() is the last pixel inside, so an icon at 10 that is 16 wide ends
                // at 25 and the text starts at 29, three pixels clear of it.
                textArea.setLeft(place.right() + 4);
            }
            QColor text = tabTextColor(i);
            // The tab's text colour is invalid until one is set; the palette then supplies it,
            // greyed for a disabled tab.
            if (!text.isValid()) text = palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                                        QPalette::WindowText);
            painter.setPen(text);
            painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, tabText(i));
        }
    }

private:
    ColourTabWidget* owner_;
    int hovered_ = -1;
};

}  // namespace

ColourTabWidget* ColourTabPage::Owner() const {
    // QTabWidget keeps its pages in an inner stack, so the direct parent is not the tab widget.
    // The indexOf test passes over tab widgets that merely contain this page somewhere inside one
    // of their own pages.
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget())
        if (auto* tabs = dynamic_cast<ColourTabWidget*>(above); tabs != nullptr && tabs->indexOf(this) >= 0) return tabs;
    return nullptr;
}

void ColourTabPage::SetTabColor(QColor color) {
    tabColor_ = color;
    if (ColourTabWidget* tabs = Owner()) tabs->tabBar()->update();
}

QColor ColourTabPage::ShownTabColor() const {
    // An invalid colour means none of its own, so SetTabColor(QColor()) returns the page to the
    // default.
    if (tabColor_.isValid()) return tabColor_;
    const ColourTabWidget* tabs = Owner();
    return tabs != nullptr ? tabs->DefaultTabColor() : QColor(Qt::white);
}

// Qt requires the bar to be replaced before tabs are added, which the constructor ensures.
ColourTabWidget::ColourTabWidget(QWidget* parent) : QTabWidget(parent) { setTabBar(new ColourTabBar(this)); }

QColor ColourTabWidget::FillOf(int index) const {
    // The cast gives null for a missing page as well as for a widget of another class; both get
    // the default colour.
    const auto* page = dynamic_cast<const ColourTabPage*>(widget(index));
    return page != nullptr ? page->ShownTabColor() : defaultTabColor_;
}

void ColourTabWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect sheet = rect();
    // The frame begins right under the bar, so this suits tabs placed at the top. The base class's
    // paintEvent is not called, so the style draws no pane frame of its own.
    sheet.setTop(tabBar()->geometry().bottom() + 1);
    painter.setPen(tabSheetBorderColor_);
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
}

}  // namespace Kit
