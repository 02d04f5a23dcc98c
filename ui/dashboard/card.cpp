#include "ui/dashboard/card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/ui/colors.h"

namespace kestrune {

Card::Card(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel outline centred on the edge is not cut off by the widget's bounds.
    QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor outline = secondaryText(palette());
    outline.setAlphaF(outline.alphaF() * 0.2);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(controlBackground(palette()));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

}  // namespace kestrune
