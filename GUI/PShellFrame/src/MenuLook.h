// The owner drawing of the main window's menu: the bar in a vertical gradient
// with the dots at its left end and the filler up to its right end, the
// submenus on their own ground, the item under the mouse framed and filled in
// the highlight colours, a line above the first item of a section, disabled
// items in grey. The colours are those of the main window's hidden colour
// panels (ActiveLine, ActiveFill, DefaultSubMenu, GradientFrom, GradientTo),
// read after the colour table has recoloured them.
//
// Main thread only. Set it on the menu bar and on each of its menus; it
// leaves everything else to the application's style.
#pragma once

#include <QColor>
#include <QProxyStyle>

namespace Frame {

struct MenuColours {
    QColor activeLine;
    QColor activeFill;
    QColor subMenu;
    QColor gradientFrom;
    QColor gradientTo;
};

class MenuLook : public QProxyStyle {
public:
    explicit MenuLook(const MenuColours& colours);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // The band colour at offset y of a bar height high: from GradientFrom at
    // the top toward GradientTo, each channel truncated.
    static QColor GradientAt(const MenuColours& colours, int y, int height);

private:
    void DrawGradient(QPainter* painter, const QRect& area) const;
    void DrawBarItem(const QStyleOptionMenuItem& item, QPainter* painter) const;
    void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;

    MenuColours colours_;
};

}  // namespace Frame
