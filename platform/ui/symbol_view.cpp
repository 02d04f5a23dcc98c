/*
 * Shows one symbol in a fixed-size widget: the setters store a changed name or colour and schedule
 * a repaint, and paintEvent draws from the stored values.
 */
#include "platform/ui/symbol_view.h"

#include <QPainter>

#include "platform/ui/colors.h"
#include "platform/ui/symbol.h"

namespace kestrune {

SymbolView::SymbolView(std::string name, int side, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), side_(side) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setSymbol(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

void SymbolView::setColor(std::optional<QColor> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The palette is read at each paint, so its colour is not stored.
    Symbol::draw(painter, name_, QRectF(rect()), color_.value_or(primaryText(palette())));
}

}  // namespace kestrune
