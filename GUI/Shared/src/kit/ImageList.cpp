#include "kit/ImageList.h"

namespace Kit {

int ImageList::Add(const QImage& image, QColor mask) {
    if (!mask.isValid() || image.isNull()) {
        images_.push_back(QPixmap::fromImage(image));
        return Count() - 1;
    }
    // The mask's pixels are cleared in the image itself: a bitmap mask would
    // drop the soft edges of a picture that has its own alpha.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = mask.rgb() & 0xFFFFFFu;
    for (int y = 0; y < masked.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (qAlpha(row[x]) == 255 && (row[x] & 0xFFFFFFu) == key) row[x] = qRgba(0, 0, 0, 0);
    }
    images_.push_back(QPixmap::fromImage(masked));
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
