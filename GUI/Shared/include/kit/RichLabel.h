// A label that shows the small HTML of the system's texts (<b>, <br>,
// <FONT color=...>, links), wraps its lines and opens a link it is clicked on
// through the desktop.
#pragma once

#include <QLabel>

namespace Kit {

class RichLabel : public QLabel {
public:
    explicit RichLabel(QWidget* parent = nullptr);
};

}  // namespace Kit
