/*
 * Draws named symbols from a table that maps each name to a drawing function. Symbol::draw looks
 * the name up, fits the 24 x 24 grid to the centred square and runs the function in grid units;
 * pixmap calls draw on a transparent image, and icon calls pixmap at several sizes. A function
 * added to the table is also reported by names and exists.
 */
#include "platform/ui/symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>
#include <map>

namespace kestrune {

namespace {

// Every symbol is drawn on a 24 x 24 grid; the painter is already scaled to it.
using Drawer = std::function<void(QPainter&, const QColor&)>;

// The width is in grid units, so it scales with the symbol: 1.9 becomes 3.8 on a square of side
// 48.
QPen strokePen(const QColor& color, double width = 1.9) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void stroke(QPainter& p, const QColor& color, const QPainterPath& path, double width = 1.9) {
    p.setPen(strokePen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void fill(QPainter& p, const QColor& color, const QPainterPath& path) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

void thermometer(QPainter& p, const QColor& color) {
    QPainterPath tube;
    tube.addRoundedRect(QRectF(9.2, 1.8, 5.6, 15), 2.8, 2.8);
    QPainterPath bulb;
    bulb.addEllipse(QPointF(12, 18), 4.4, 4.4);
    // United into one outline, so no line crosses where the tube enters the bulb.
    stroke(p, color, tube.united(bulb));
    // The column stands at mid height: the "medium" reading.
    QPainterPath column;
    column.addRoundedRect(QRectF(11, 8.5, 2, 10), 1, 1);
    column.addEllipse(QPointF(12, 18), 2.3, 2.3);
    // A path fills by the odd-even rule unless told otherwise, which would leave a hole where
    // column and bulb overlap; simplified merges them first.
    fill(p, color, column.simplified());
}

void rectangleGroup(QPainter& p, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 4.5, 11, 15), 2, 2);
    path.addRoundedRect(QRectF(15, 4.5, 7, 6.5), 1.8, 1.8);
    path.addRoundedRect(QRectF(15, 13, 7, 6.5), 1.8, 1.8);
    stroke(p, color, path);
}

void arrowDownCircle(QPainter& p, const QColor& color) {
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), 9.8, 9.8);
    path.moveTo(12, 6.8);
    path.lineTo(12, 16.8);
    path.moveTo(7.9, 12.7);
    path.lineTo(12, 16.8);
    path.lineTo(16.1, 12.7);
    stroke(p, color, path);
}

void wifiArcs(QPainter& p, const QColor& color) {
    const QPointF centre(12, 19.5);
    QPainterPath arcs;
    for (double r : {5.0, 9.5, 14.0}) {
        QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Angles run counter-clockwise from three o'clock, so 45 plus a sweep of 90 is the top
        // quarter of the circle. Moving to each arc's start keeps a line from joining it to the
        // previous arc.
        arcs.arcMoveTo(box, 45);
        arcs.arcTo(box, 45, 90);
    }
    stroke(p, color, arcs, 2.1);
    QPainterPath dot;
    dot.addEllipse(centre, 1.9, 1.9);
    fill(p, color, dot);
}

void wifiSlash(QPainter& p, const QColor& color) {
    wifiArcs(p, color);
    QPainterPath slash;
    slash.moveTo(3.5, 3);
    slash.lineTo(20.5, 21.5);
    stroke(p, color, slash, 2.1);
}

void cableConnector(QPainter& p, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(6.5, 7, 11, 8.5), 2, 2);
    path.moveTo(10, 2.5);
    path.lineTo(10, 7);
    path.moveTo(14, 2.5);
    path.lineTo(14, 7);
    path.moveTo(12, 15.5);
    path.lineTo(12, 21.5);
    stroke(p, color, path);
}

// Built on the first call. The transparent std::less<> lets find take a string_view without making
// a std::string.
const std::map<std::string, Drawer, std::less<>>& drawers() {
    static const std::map<std::string, Drawer, std::less<>> table = {
        {"thermometer.medium", thermometer},
        {"rectangle.3.group", rectangleGroup},
        {"arrow.down.circle", arrowDownCircle},
        {"wifi", wifiArcs},
        {"wifi.slash", wifiSlash},
        {"cable.connector", cableConnector},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& Symbol::names() {
    // Copied once from the map, so the names come sorted, not in the order the table is written.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> all;
        for (const auto& entry : drawers()) all.push_back(entry.first);
        return all;
    }();
    return list;
}

bool Symbol::exists(std::string_view name) {
    return drawers().find(name) != drawers().end();
}

bool Symbol::draw(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    auto it = drawers().find(name);
    if (it == drawers().end()) return false;
    const double side = std::min(rect.width(), rect.height());
    // An empty rectangle draws nothing but still returns true, as false is kept for an unknown
    // name.
    if (side <= 0) return true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved before scaling, so the offset is in the caller's units: a 40 x 20 rectangle at the
    // origin gives side 20 and an offset of (10, 0).
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    it->second(painter, color);
    painter.restore();
    return true;
}

QPixmap Symbol::pixmap(std::string_view name, int side, const QColor& color, qreal devicePixelRatio) {
    // Rounded to the nearest whole pixel, so side 15 at ratio 1.5 gives 22.5 and then 23; at least
    // 1, since a pixmap of size 0 is null and cannot be painted on.
    const int px = std::max(1, static_cast<int>(side * devicePixelRatio + 0.5));
    QPixmap image(px, px);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The pixmap carries its ratio, so the rectangle is in device-independent units. An unknown
    // name leaves the image transparent.
    draw(painter, name, QRectF(0, 0, side, side), color);
    return image;
}

QIcon Symbol::icon(std::string_view name, const QColor& color) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(pixmap(name, side, color));
    return icon;
}

}  // namespace kestrune
