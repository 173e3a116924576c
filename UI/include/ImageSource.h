// Numbered images that a view draws: the image lists of a form. The views ask
// for an image each time they draw, so an image added later shows at once.
#pragma once

#include <QIcon>

class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual int ImageCount() const = 0;
    // The image numbered index; a null icon outside 0 to ImageCount() - 1.
    virtual QIcon ImageAt(int index) const = 0;
};
