#include "ui/menubar/tray_icon_image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "platform/ui/symbol.h"
#include "platform/ui/text_role.h"
#include "ui/menubar/menu_bar_label.h"

namespace kestrune {

namespace {

// The thermometer's glyph spans about 0.28 to 0.72 of its square; drawn this far left of its box it
// starts at the picture's edge.
constexpr double thermometerShift = 0.27;
constexpr double thermometerRight = 0.73;

// Every character of `text` with its advance, digits all given the widest digit's advance.
struct Layout {
    std::vector<std::pair<QString, double>> cells;
    double width = 0;
};

Layout layOut(const QString& text, const QFontMetricsF& metrics) {
    double digitWidth = 0;
    for (char c = '0'; c <= '9'; ++c)
        digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(c)));
    Layout layout;
    for (QChar ch : text) {
        double advance = ch.isDigit() ? digitWidth : metrics.horizontalAdvance(ch);
        layout.cells.emplace_back(QString(ch), advance);
        layout.width += advance;
    }
    return layout;
}

// Each digit centred in its cell, so a narrow "1" does not shift the others.
void drawCells(QPainter& painter, const Layout& layout, const QFontMetricsF& metrics, double x,
               double baseline) {
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const auto& [ch, advance] : layout.cells) {
        painter.drawText(QPointF(x + (advance - metrics.horizontalAdvance(ch)) / 2, baseline), ch);
        x += advance;
    }
}

}  // namespace

QImage TrayIconImage::render(int height, const QString& digits, const QColor& color, const QFont& base) {
    QFont font = withWeight(base, FontWeight::semibold);
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(height * 0.72))));
    // Digits a person reads are 9 pixels high or more: at the smallest sizes hosts use (waybar's and
    // Xfce's 16) the font grows to that while the picture has room.
    while (QFontMetricsF(font).capHeight() < std::min(9.5, height * 0.62) && font.pixelSize() < height)
        font.setPixelSize(font.pixelSize() + 1);
    const QFontMetricsF metrics(font);
    const Layout layout = layOut(digits, metrics);
    // Beside digits the thermometer is drawn flush left (its glyph fills the middle of its square) and
    // the digits follow after the label's spacing.
    const double shift = digits.isEmpty() ? 0 : thermometerShift * height;
    const double textLeft =
        (thermometerRight - thermometerShift) * height + height * MenuBarLabel::spacing / 22.0;
    const int width = digits.isEmpty() ? height : static_cast<int>(std::ceil(textLeft + layout.width));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol::draw(painter, MenuBarLabel::symbol, QRectF(-shift, 0, height, height), color);
    if (!digits.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        drawCells(painter, layout, metrics, textLeft, (height + metrics.capHeight()) / 2.0);
    }
    painter.end();
    return image;
}

QImage TrayIconImage::renderSquare(int side, const QString& text, const QColor& color, const QFont& base) {
    if (text.isEmpty()) return render(side, text, color, base);
    // A square has no room for the thermometer beside the digits: the temperature alone, as large as
    // the square takes it; the degree sign only where it leaves the digits large enough to read.
    QFont font = withWeight(base, FontWeight::semibold);
    // A little narrower than the font's own digits, so that two of them fill a small square's height.
    font.setStretch(88);
    auto largest = [&](const QString& digits) {
        int pixels = std::max(6, static_cast<int>(side * 0.9));
        for (; pixels > 6; --pixels) {
            font.setPixelSize(pixels);
            if (layOut(digits, QFontMetricsF(font)).width <= side) break;
        }
        return pixels;
    };
    QString digits = text;
    int pixels = largest(digits);
    if (pixels < side * 0.6 && digits.contains(QChar(0x00B0))) {
        digits.remove(QChar(0x00B0));
        pixels = largest(digits);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    font.setPixelSize(pixels);
    const QFontMetricsF metrics(font);
    const Layout layout = layOut(digits, metrics);
    painter.setFont(font);
    painter.setPen(color);
    drawCells(painter, layout, metrics, (side - layout.width) / 2, (side + metrics.capHeight()) / 2.0);
    painter.end();
    return image;
}

QImage TrayIconImage::onPlate(const QImage& picture, const QColor& plate) {
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    const double radius = picture.height() / 6.0;
    painter.drawRoundedRect(QRectF(picture.rect()), radius, radius);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return result;
}

}  // namespace kestrune
