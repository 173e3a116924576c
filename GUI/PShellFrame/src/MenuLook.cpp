/*
 * Paints the menu bar and its menus by answering the style calls Qt makes while it measures and
 * draws them. Sizes are asked for first and are widened for the margins and dots that the drawing
 * adds later, so the two sides must change together. Controls are sorted by element into bar
 * items, menu items and empty areas, while primitives give the grounds and frames beneath them;
 * whatever is not recognised goes on to QProxyStyle. The caption doubles as a marker: one blank
 * stands for the dots and a longer blank for the filler.
 */
#include "MenuLook.h"

#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include <algorithm>

namespace Frame {

namespace {

const QColor kDisabledText = QColor(0x96, 0x96, 0x96);
const QColor kSectionLine = QColor(0xDC, 0xDC, 0xDC);
// Used for measuring and drawing alike: a menu item is made this much wider, its caption starts at
// 16 + 6 = 22, and its shortcut keeps 16 + 4 = 20 from the right edge.
constexpr int kSubMenuMargin = 16;
constexpr int kBarMargin = 2;

// The dots at the left end of the bar, made once for the process.
const QPixmap& Dots() {
    // Built on the first call and not at program load, because a QPixmap needs the application
    // object to exist.
    static const QPixmap dots = [] {
        QPixmap picture(8, 12);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 2; ++column) {
                // The white square lies one pixel right and down and is painted first, so the grey
                // one covers all but a light edge. The last dot starts at 4, 9 and its white part
                // ends exactly at the 8 x 12 border.
                painter.fillRect(column * 4 + 1, row * 3 + 1, 2, 2, Qt::white);
                painter.fillRect(column * 4, row * 3, 2, 2, QColor(0x6E, 0x6E, 0x6E));
            }
        return picture;
    }();
    return dots;
}

// The dots item's caption is one blank, the filler's two: neither is a
// command, and neither is highlighted.
bool IsCommand(const QString& caption) { return caption.size() >= 3; }

// An item counts as hot when selected or pressed, but a disabled one is not framed. The caption
// length includes the mnemonic's ampersand.
bool Highlighted(const QStyleOptionMenuItem& item) {
    const bool hot = (item.state & QStyle::State_Selected) != 0 || (item.state & QStyle::State_Sunken) != 0;
    return hot && (item.state & QStyle::State_Enabled) != 0 && IsCommand(item.text);
}

void DrawHighlight(QPainter* painter, const QRect& area, const MenuColours& colours) {
    painter->setPen(colours.activeLine);
    painter->setBrush(colours.activeFill);
    // A rectangle drawn with a one-pixel pen comes out one pixel wider and higher than its size,
    // so it is shrunk to keep the frame inside the item.
    painter->drawRect(area.adjusted(0, 0, -1, -1));
    painter->setBrush(Qt::NoBrush);
}

}  // namespace

MenuLook::MenuLook(const MenuColours& colours) : colours_(colours) {}

QColor MenuLook::GradientAt(const MenuColours& colours, int y, int height) {
    // Guards the division below.
    if (height <= 0) return colours.gradientFrom;
    // Integer arithmetic: from 200 to 100 over a height of 20, y = 10 gives 200 - 10 * 100 / 20 =
    // 150. The last band starts at y = 18 and gives 110, so the end colour is approached but not
    // reached.
    const auto channel = [&](int from, int to) { return from - y * (from - to) / height; };
    return QColor(channel(colours.gradientFrom.red(), colours.gradientTo.red()),
                  channel(colours.gradientFrom.green(), colours.gradientTo.green()),
                  channel(colours.gradientFrom.blue(), colours.gradientTo.blue()));
}

// Bands of two pixels, from the bar's top: the whole bar shares one gradient.
void MenuLook::DrawGradient(QPainter* painter, const QRect& area) const {
    const int height = area.height();
    // With an odd height the last band is one pixel high, so nothing is painted below the area.
    for (int y = 0; y < height; y += 2)
        painter->fillRect(QRect(area.left(), area.top() + y, area.width(), std::min(2, height - y)),
                          GradientAt(colours_, y, height));
}

void MenuLook::DrawBarItem(const QStyleOptionMenuItem& item, QPainter* painter) const {
    const QRect area = item.rect;
    if (Highlighted(item))
        DrawHighlight(painter, area, colours_);
    else
        DrawGradient(painter, area);
    // Must come before the blank test below, which would also match this caption and leave the
    // dots out.
    if (item.text == " ") {
        painter->drawPixmap(area.left() + 2, area.top() + 4, Dots());
        return;
    }
    if (item.text.trimmed().isEmpty()) return;  // the filler
    painter->setPen((item.state & State_Enabled) != 0 ? QColor(Qt::black) : kDisabledText);
    // The caption starts 2 + 6 = 8 pixels into the item.
    const QRect text = area.adjusted(kBarMargin + 6, 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, item.text);
}

void MenuLook::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const {
    const QRect area = item.rect;
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        // The line along the top of a section's first item.
        painter->fillRect(area, colours_.subMenu);
        painter->fillRect(QRect(area.left(), area.center().y(), area.width(), 1), kSectionLine);
        return;
    }
    if (Highlighted(item))
        DrawHighlight(painter, area, colours_);
    else
        painter->fillRect(area, colours_.subMenu);
    // The icon covers x 2 to 17 and so ends before the caption, which starts 22 pixels into the
    // item.
    if (!item.icon.isNull()) painter->drawPixmap(2, area.top() + 2, item.icon.pixmap(16, 16));
    painter->setPen((item.state & State_Enabled) != 0 ? QColor(Qt::black) : kDisabledText);
    // A menu's text is its caption, a tab and its shortcut.
    const QString caption = item.text.section('\t', 0, 0);
    // Everything after the first tab; empty when the text holds no tab, and then no shortcut is
    // drawn.
    const QString shortcut = item.text.section('\t', 1);
    painter->drawText(area.adjusted(kSubMenuMargin + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                      caption);
    if (!shortcut.isEmpty()) {
        const int width = painter->fontMetrics().horizontalAdvance(shortcut);
        // Aligned by its measured width so that shortcuts of different length end at the same
        // place: with right = 200 and a width of 40 the text starts at 140 and ends 20 short of
        // the edge, clear of the submenu arrow.
        painter->drawText(QRect(area.right() - width - 4 - kSubMenuMargin, area.top(), width, area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, shortcut);
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The copy keeps the item's state and palette, so the base style can draw the arrow to
        // match a disabled item, while only the rectangle is narrowed to the right end.
        QStyleOption arrow = item;
        arrow.rect = QRect(area.right() - 14, area.top(), 12, area.height());
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
}

void MenuLook::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    // Null when the option is of another type; the item branches below test for that before they
    // use it.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Each path restores the painter exactly once. The fallback does so before it hands over, so
    // the base style gets the painter as it came.
    painter->save();
    if (element == CE_MenuBarEmptyArea) {
        // The filler runs on to the bar's right end.
        DrawGradient(painter, widget != nullptr ? widget->rect() : option->rect);
    } else if (element == CE_MenuBarItem && item != nullptr) {
        DrawBarItem(*item, painter);
    } else if (element == CE_MenuItem && item != nullptr) {
        DrawMenuItem(*item, painter, widget);
    } else if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, colours_.subMenu);
    } else {
        painter->restore();
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->restore();
}

void MenuLook::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == PE_PanelMenuBar) {
        DrawGradient(painter, option->rect);
        return;
    }
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        painter->save();
        // Only the panel is filled. The frame element gets just the outline, so drawing it cannot
        // wipe out items painted earlier.
        if (element == PE_PanelMenu) painter->fillRect(option->rect, colours_.subMenu);
        painter->setPen(kDisabledText);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize MenuLook::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    // The base style measures first and the additions go on top, so its own room for text, icon
    // and shortcut is kept.
    QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // A single blank measures narrow, so the dots item gets at least 8 + 6 = 14 pixels: 2 before
    // the dots and 4 after them.
    if (type == CT_MenuBarItem && item != nullptr && item->text == " ")
        shown.setWidth(std::max(shown.width(), Dots().width() + 6));
    if (type == CT_MenuItem && item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator)
        shown.setWidth(shown.width() + kSubMenuMargin);
    return shown;
}

}  // namespace Frame
