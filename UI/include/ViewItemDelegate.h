// Draws the images that the views record in the item roles (ItemRoles.h):
// the state image in the square at the left of the first cell, then the
// image (the selected image while the item is selected), each entry moved
// right by its indent. A page installs it on the control (or on a combo
// box's view) with the image lists of its form, which must outlive it; a null
// list draws nothing.
#pragma once

#include "ImageSource.h"

#include <QStyledItemDelegate>

class ViewItemDelegate : public QStyledItemDelegate {
public:
    ViewItemDelegate(const ImageSource* images, const ImageSource* stateImages, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Pixels per indent level.
    static constexpr int kIndentStep = 10;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // The room the state image and the indent take before the content.
    int LeadingWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const ImageSource* images_;
    const ImageSource* stateImages_;
};
