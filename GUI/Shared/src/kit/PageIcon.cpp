#include "kit/PageIcon.h"

#include "kit/ObjectNames.h"

#include <QLabel>
#include <QPixmap>

namespace Kit {

QLabel* AddPageIcon(QWidget* form, QColor colour) {
    auto* holder = MakeNamed<QWidget>("Icons", form);
    auto* image = MakeNamed<QLabel>("PageIcon", holder);
    QPixmap picture(24, 24);
    picture.fill(colour);
    image->setPixmap(picture);
    holder->hide();
    return image;
}

}  // namespace Kit
