// The number a form gives each of its controls for ordering and marking them:
// the dynamic property "tag" (an int, 0 when unset).
#pragma once

#include <QObject>
#include <QVariant>

inline constexpr char kTagProperty[] = "tag";

inline int TagOf(const QObject* object) { return object->property(kTagProperty).toInt(); }

inline void SetTag(QObject* object, int tag) { object->setProperty(kTagProperty, tag); }
