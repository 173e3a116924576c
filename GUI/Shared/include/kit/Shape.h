// A plain filled rectangle with an optional outline, for the frames and
// moving blocks of a status line. It is no panel: the colour table of forms
// leaves it as its form made it.
#pragma once

#include <QColor>
#include <QWidget>

namespace Kit {

class Shape : public QWidget {
public:
    // An invalid pen draws no outline.
    explicit Shape(QColor brush, QColor pen = QColor(), QWidget* parent = nullptr);

    QColor Brush() const { return brush_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brush_;
    QColor pen_;
};

}  // namespace Kit
