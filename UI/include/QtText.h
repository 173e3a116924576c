// Texts between the system's MString (UTF-8 bytes) and Qt's QString.
#pragma once

#include "String/MString.h"

#include <QByteArray>
#include <QString>

#include <string_view>

inline QString ToQt(const Core::MString& text) {
    return QString::fromUtf8(text.view().data(), static_cast<qsizetype>(text.Length()));
}

inline Core::MString FromQt(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return Core::MString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}
