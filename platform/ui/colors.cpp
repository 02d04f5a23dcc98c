#include "platform/ui/colors.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {
constexpr double secondaryOpacity = 0.6;
}

QColor toQColor(const Color& color) {
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(clamp(color.red)), static_cast<float>(clamp(color.green)),
                            static_cast<float>(clamp(color.blue)), static_cast<float>(clamp(color.opacity)));
}

QColor primaryText(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor secondaryText(const QPalette& palette) {
    QColor c = primaryText(palette);
    c.setAlphaF(static_cast<float>(c.alphaF() * secondaryOpacity));
    return c;
}

QColor controlBackground(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor standardGrey() {
    return toQColor(Palette::idle);
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette p = widget.palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget.setPalette(p);
}

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background, double ratio) {
    QColor opaque = color;
    opaque.setAlphaF(1);
    if (contrastRatio(opaque, background) >= ratio) return opaque;
    // Towards black on a light card, towards white on a dark one: whichever end can reach the ratio.
    const bool darken = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    const float hue = opaque.hslHueF(), saturation = opaque.hslSaturationF();
    float low = opaque.lightnessF(), high = darken ? 0.0F : 1.0F;
    // The lightness closest to the colour's own that still reaches the ratio, with a little to spare for
    // the rounding to 8 bits a channel on the way to the screen.
    const double aim = ratio + 0.05;
    for (int step = 0; step < 20; ++step) {
        const float middle = (low + high) / 2;
        if (contrastRatio(QColor::fromHslF(hue, saturation, middle), background) >= aim)
            high = middle;
        else
            low = middle;
    }
    return QColor::fromHslF(hue, saturation, high);
}

}  // namespace kestrune
