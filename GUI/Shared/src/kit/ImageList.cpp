#include "kit/ImageList.h"

#include <QBitmap>

namespace Kit {

int ImageList::Add(const QImage& image, QColor mask) {
    QPixmap pixmap = QPixmap::fromImage(image);
    if (mask.isValid()) pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(mask.rgb(), Qt::MaskInColor)));
    images_.push_back(pixmap);
    return Count() - 1;
}

QPixmap ImageList::GetBitmap(int index) const {
    if (index < 0 || index >= Count()) return QPixmap();
    return images_[static_cast<size_t>(index)];
}

QIcon ImageList::ImageAt(int index) const {
    const QPixmap pixmap = GetBitmap(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace Kit
