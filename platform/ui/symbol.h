#pragma once
// The symbols the views name, drawn by our own painter so they look the same on every desktop and take
// any colour. Each is drawn on a square grid, centred in the rectangle it is given.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace kestrune {

class Symbol {
public:
    // "thermometer.medium", "rectangle.3.group", "arrow.down.circle", "wifi", "wifi.slash",
    // "cable.connector".
    static const std::vector<std::string>& names();
    static bool exists(std::string_view name);

    // Draws the symbol into the square centred in `rect`. Draws nothing and returns false for a name it
    // does not know. The painter's state is left as it was.
    static bool draw(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color);

    // A transparent square image of `side` device-independent pixels at `devicePixelRatio`.
    static QPixmap pixmap(std::string_view name, int side, const QColor& color, qreal devicePixelRatio = 1);
    static QIcon icon(std::string_view name, const QColor& color);
};

}  // namespace kestrune
