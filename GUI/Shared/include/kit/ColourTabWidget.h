// Tab pages drawn in the colours of the colour table of forms: tabs 40 pixels
// high, the active tab in ActiveColor, the others in their page's TabColor
// (DefaultTabColor when the page sets none), the tab under the mouse in
// TabHoverColor with a TabHoverBorder, every tab framed in TabBorderColor on a
// TabBackGroundColor strip, the page framed in TabSheetBorderColor. Each tab
// may carry an image and a text colour of its own and may be disabled.
#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>

namespace Kit {

class ColourTabWidget;

// One page of a ColourTabWidget, carrying the colour of its tab.
class ColourTabPage : public QWidget {
public:
    explicit ColourTabPage(QWidget* parent = nullptr) : QWidget(parent) {}
    // Sets the colour of this page's tab and repaints the tab bar; an invalid
    // colour stands for the widget's DefaultTabColor.
    void SetTabColor(QColor color);
    QColor TabColor() const { return tabColor_; }
    // The colour the tab is drawn in while neither active nor hovered.
    QColor ShownTabColor() const;

private:
    // The tab widget whose page this is; null before it is added to one.
    ColourTabWidget* Owner() const;

    QColor tabColor_;
};

class ColourTabWidget : public QTabWidget {
public:
    explicit ColourTabWidget(QWidget* parent = nullptr);

    static constexpr int kTabHeight = 40;

    void SetActiveColor(QColor color) { Set(activeColor_, color); }
    QColor ActiveColor() const { return activeColor_; }
    void SetDefaultTabColor(QColor color) { Set(defaultTabColor_, color); }
    QColor DefaultTabColor() const { return defaultTabColor_; }
    void SetTabBackGroundColor(QColor color) { Set(tabBackGroundColor_, color); }
    QColor TabBackGroundColor() const { return tabBackGroundColor_; }
    void SetTabBorderColor(QColor color) { Set(tabBorderColor_, color); }
    QColor TabBorderColor() const { return tabBorderColor_; }
    void SetTabHoverBorder(QColor color) { Set(tabHoverBorder_, color); }
    QColor TabHoverBorder() const { return tabHoverBorder_; }
    void SetTabHoverColor(QColor color) { Set(tabHoverColor_, color); }
    QColor TabHoverColor() const { return tabHoverColor_; }
    void SetTabSheetBorderColor(QColor color) { Set(tabSheetBorderColor_, color); }
    QColor TabSheetBorderColor() const { return tabSheetBorderColor_; }

    // The colour of the text of tab index (an invalid colour: the default).
    void SetTabTextColor(int index, QColor color) { tabBar()->setTabTextColor(index, color); }
    // Puts the tab at from at position to, keeping its page.
    void MoveTab(int from, int to) { tabBar()->moveTab(from, to); }

    // The fill of tab index as it is drawn when it is neither active nor hovered.
    QColor FillOf(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Set(QColor& field, QColor color) {
        field = color;
        update();
        tabBar()->update();
    }

    QColor activeColor_{Qt::white};
    QColor defaultTabColor_{QColor(230, 230, 230)};
    QColor tabBackGroundColor_{QColor(240, 240, 240)};
    QColor tabBorderColor_{Qt::gray};
    QColor tabHoverBorder_{Qt::darkGray};
    QColor tabHoverColor_{QColor(220, 230, 245)};
    QColor tabSheetBorderColor_{Qt::gray};
};

}  // namespace Kit
