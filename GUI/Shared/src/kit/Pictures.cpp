/*
 * Loads a PNG from the Qt resources by name and scales it to fit a square of the given size.
 */
#include "kit/Pictures.h"

#include <QString>

namespace Kit {

QPixmap Picture(const char* name, int size) {
    const QPixmap picture(QStringLiteral(":/cairnstow/icons/") + QString::fromUtf8(name) + QStringLiteral(".png"));
    if (picture.isNull() || picture.width() == size) return picture;
    return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace Kit
