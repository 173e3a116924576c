/*
 * Draws cells with an indent, a state image and an icon, all taken from numbers in the item's data
 * roles. paint moves the cell's left edge past the indent and the state image and leaves the rest
 * to Qt, which gets the icon from initStyleOption. sizeHint adds the same leading width, so the
 * two must be changed together.
 */
#include "ViewItemDelegate.h"

#include "ItemRoles.h"

#include <QPainter>

namespace {

bool HasStateImage(const QModelIndex& index) {
    const QVariant state = index.data(ItemRole::StateIndex);
    // A missing role would read as 0 and show the first image, hence the isValid test.
    return index.column() == 0 && state.isValid() && state.toInt() >= 0;
}

// The image numbered number in images; a null icon when there is none.
QIcon IconAt(const ImageSource* images, const QVariant& number) {
    bool ok = false;
    const int at = number.toInt(&ok);
    if (images == nullptr || !ok || at < 0 || at >= images->ImageCount()) return QIcon();
    return images->ImageAt(at);
}

}  // namespace

ViewItemDelegate::ViewItemDelegate(const ImageSource* images, const ImageSource* stateImages, QObject* parent)
    : QStyledItemDelegate(parent), images_(images), stateImages_(stateImages) {}

int ViewItemDelegate::LeadingWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int width = index.data(ItemRole::Indent).toInt() * kIndentStep;
    // The state image is a square as high as the row: indent 2 in a row of 20 pixels takes 2 *
    // kIndentStep + 20.
    if (HasStateImage(index)) width += option.rect.height();
    return width;
}

void ViewItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // Runs first, as it fills the option from the model and would overwrite an icon set earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0) return;
    const bool selected = option->state & QStyle::State_Selected;
    const QIcon icon = IconAt(images_, index.data(selected ? ItemRole::SelectedIndex : ItemRole::ImageIndex));
    if (icon.isNull()) return;
    option->icon = icon;
    option->features |= QStyleOptionViewItem::HasDecoration;
}

void ViewItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem shifted = option;
    const int indent = index.data(ItemRole::Indent).toInt() * kIndentStep;
    shifted.rect.setLeft(shifted.rect.left() + indent);
    if (HasStateImage(index)) {
        const QRect square = StateImageRect(shifted.rect);
        const QIcon state = IconAt(stateImages_, index.data(ItemRole::StateIndex));
        if (!state.isNull()) state.paint(painter, square);
        // right() is the last column inside the square: from 0 with width 20 it is 19, so the text
        // starts at 20. The room is kept even if the number has no image.
        shifted.rect.setLeft(square.right() + 1);
    }
    QStyledItemDelegate::paint(painter, shifted, index);
}

QSize ViewItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += LeadingWidth(option, index);
    return size;
}
