#include "PreviewCalendar.h"

#include <QPainter>
#include <QTextCharFormat>

namespace Timetable {

PreviewCalendar::PreviewCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setObjectName("pc");
    setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    setFirstDayOfWeek(Qt::Monday);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setSelectionMode(QCalendarWidget::NoSelection);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    setHeaderTextFormat(bold);
}

QRect PreviewCalendar::MarkPlace(const QRect& cell, const QSize& mark) {
    const QPoint centre = cell.center() + QPoint(15, -5);
    return QRect(centre - QPoint(mark.width() / 2, mark.height() / 2), mark);
}

void PreviewCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (!runDay_ || mark_.isNull() || !runDay_(date)) return;
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(MarkPlace(rect, mark_.size()), mark_);
    painter->restore();
}

}  // namespace Timetable
