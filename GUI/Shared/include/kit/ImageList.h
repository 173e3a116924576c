// A form's list of small images, numbered from 0 in the order they are added,
// as the views (ImageSource) and the file icons use them. A plain value:
// copying a list copies its images.
#pragma once

#include "ImageSource.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <vector>

namespace Kit {

class ImageList : public ImageSource {
public:
    // Appends image; its pixels of mask's colour become transparent (an
    // invalid mask keeps every pixel). Returns the image's number.
    int Add(const QImage& image, QColor mask = QColor());
    // The image numbered index; a null pixmap outside 0 to Count() - 1.
    QPixmap GetBitmap(int index) const;
    int Count() const { return static_cast<int>(images_.size()); }

    int ImageCount() const override { return Count(); }
    QIcon ImageAt(int index) const override;

private:
    std::vector<QPixmap> images_;
};

}  // namespace Kit
