// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shape.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::setBrushColor(const QColor& color)
{
    m_brush = color;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(m_brush);
    // Shrunk by one pixel so the black pen's right and bottom edges fall inside the widget, not
    // one pixel beyond it.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Shape::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouseDown(event->button());
    // Accepted so the press is not passed on to the parent widget.
    event->accept();
}

} // namespace platform
