#pragma once
// The tray item's picture: the thermometer, followed by the temperature digits when the label shows a
// temperature. Drawn for each height a tray may ask for; digits are tabular, so the picture keeps its
// width as the numbers change.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

namespace kestrune {

class TrayIconImage {
public:
    static constexpr int heights[] = {16, 22, 24, 32, 48, 64};

    // `digits` empty: the symbol alone, a square.
    static QImage render(int height, const QString& digits, const QColor& color, const QFont& font);

    // The picture for trays that fit every icon into a square box (XEmbed trays; Xfce's and LXQt's
    // status trays): the temperature alone, as large as the square allows, since the wide picture
    // squeezed into the box leaves digits too small to read; the thermometer where there is no number.
    static QImage renderSquare(int side, const QString& digits, const QColor& color, const QFont& font);

    // `picture` on a rounded plate of `plate` that fills it, so that its ink carries its own contrast
    // on a panel whose colour is not known. The picture keeps its size.
    static QImage onPlate(const QImage& picture, const QColor& plate);
};

}  // namespace kestrune
