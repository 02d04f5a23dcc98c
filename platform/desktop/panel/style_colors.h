#pragma once
// Colours as the panels' style sheets write them. waybar's and the GTK themes' sheets are GTK CSS: names
// defined with `@define-color` and referred to as `@name`, rgb()/rgba() with alpha 0..1, and GTK's
// functions of colours (alpha(), shade(), mix(), lighter(), darker()). LXQt's are Qt style sheets: alpha
// 0..255, gradients, and `palette(role)` from the palette the desktop keeps.
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace kestrune::style_colors {

// Named colours a sheet may refer to: GTK's `@define-color` names, or "palette(window)" and the like.
using Names = QHash<QString, QColor>;

enum class Dialect { gtkCss, qtStyleSheet };

// One colour value; none for a picture, an unknown name or anything not a colour.
std::optional<QColor> parse(QStringView value, Dialect dialect, const Names& names = {});

// The sheet without its comments.
QString withoutComments(const QString& sheet);

// Every `@define-color name value;` of a GTK sheet in order, each able to use the names before it.
Names definedColors(const QString& sheet, const Names& known = {});

// The background of the last rule whose selector list holds one of `selectors` exactly, in the order
// the cascade gives them (later rules win); the first of `selectors` found wins over the later ones.
std::optional<QString> background(const QString& sheet, const QStringList& selectors);

// A panel's colour as the eye meets it: what shows through a translucent panel is unknown, so a mid
// grey stands for it; none where the panel is mostly transparent (over a wallpaper it could be anything).
std::optional<QColor> overMidGrey(const std::optional<QColor>& color);

}  // namespace kestrune::style_colors
