#include "ui/menubar/tray_icon_image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtEndian>
#include <cmath>

#include "platform/ui/symbol.h"
#include "platform/ui/text_role.h"
#include "ui/menubar/menu_bar_label.h"

namespace kestrune {

namespace {

// Every character of `text` with its advance, digits all given the widest digit's advance.
struct Layout {
    std::vector<std::pair<QString, double>> cells;
    double width = 0;
};

Layout layOut(const QString& text, const QFontMetricsF& metrics) {
    double digitWidth = 0;
    for (char c = '0'; c <= '9'; ++c) digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(c)));
    Layout layout;
    for (QChar ch : text) {
        double advance = ch.isDigit() ? digitWidth : metrics.horizontalAdvance(ch);
        layout.cells.emplace_back(QString(ch), advance);
        layout.width += advance;
    }
    return layout;
}

}  // namespace

QImage TrayIconImage::render(int height, const QString& digits, const QColor& color, const QFont& base) {
    QFont font = withWeight(base, FontWeight::semibold);
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(height * 0.72))));
    const QFontMetricsF metrics(font);
    const Layout layout = layOut(digits, metrics);
    const double gap = digits.isEmpty() ? 0 : std::max(1.0, height * MenuBarLabel::spacing / 22.0);
    const int width = height + static_cast<int>(std::ceil(gap + layout.width));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol::draw(painter, MenuBarLabel::symbol, QRectF(0, 0, height, height), color);
    if (!digits.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(color);
        double x = height + gap;
        const double baseline = (height + metrics.capHeight()) / 2.0;
        for (const auto& [ch, advance] : layout.cells) {
            // Each digit centred in its cell, so a narrow "1" does not shift the others.
            painter.drawText(QPointF(x + (advance - metrics.horizontalAdvance(ch)) / 2, baseline), ch);
            x += advance;
        }
    }
    painter.end();
    return image;
}

QByteArray TrayIconImage::networkOrderArgb(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4) qToBigEndian<quint32>(row[x], out);
    }
    return bytes;
}

}  // namespace kestrune
