// Component names of forms. A form names each control it makes (its
// objectName), and the colour keys, the setting bindings and the help keys are
// built from those names. The "tag" number of a control is ControlTag.h's.
#pragma once

#include "ControlTag.h"

#include <QObject>
#include <QString>

#include <utility>

namespace Kit {

// A new W made with args (the parent among them), named name.
template <class W, class... Args>
W* MakeNamed(const char* name, Args&&... args) {
    W* made = new W(std::forward<Args>(args)...);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// Whether object is one the form named: Qt's own inner objects have no name
// or one that begins with "qt_".
inline bool IsNamed(const QObject* object) {
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

}  // namespace Kit
