/*
 * Puts a label with a 24-pixel picture inside a hidden holder, so the form carries the icon
 * without showing it.
 */
#include "kit/PageIcon.h"

#include "kit/ObjectNames.h"
#include "kit/Pictures.h"

#include <QLabel>

namespace Kit {

QLabel* AddPageIcon(QWidget* form, const char* picture) {
    auto* holder = MakeNamed<QWidget>("Icons", form);
    auto* image = MakeNamed<QLabel>("PageIcon", holder);
    image->setPixmap(Picture(picture, 24));
    holder->hide();
    return image;
}

}  // namespace Kit
