/*
 * Finds the background of a box in a GTK or Qt style sheet and reduces it to one opaque colour.
 * The usual path is definedColors for the sheet's names, background for the value as text, parse
 * to resolve that text with the names, and overMidGrey to remove the transparency. Inside parse,
 * parseAt and function call each other for nested values and pass the depth along. A part that
 * cannot be resolved makes the whole value nothing, so callers get no half-right colour.
 */
#include "platform/desktop/panel/style_colors.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

namespace kestrune::style_colors {

namespace {

// A sheet's values nest (mix(shade(@bg, 0.9), ...)); deeper than this is no panel's colour.
constexpr int maxDepth = 8;

// The arguments of a function's parentheses, split at the commas of their own level.
QList<QStringView> arguments(QStringView inside) {
    // In "shade(@bg, 0.9), #fff, 0.5" the first comma lies at depth 1 and does not split, which
    // leaves three parts.
    QList<QStringView> parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == QLatin1Char('(')) ++depth;
        if (inside[i] == QLatin1Char(')')) --depth;
        if (inside[i] == QLatin1Char(',') && depth == 0) {
            parts << inside.sliced(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // Added even when empty, so the list has at least one entry; the rgb branch of function relies
    // on that when it takes args[0].
    parts << inside.sliced(start).trimmed();
    return parts;
}

std::optional<double> number(QStringView text, double full) {
    text = text.trimmed();
    const bool share = text.endsWith(QLatin1Char('%'));
    if (share) text.chop(1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return share ? value / 100.0 : value / full;
}

// Pulls each component into 0..1 first, so rgb(300, 0, 0) is full red and callers need not check
// their sums.
QColor rgbF(double r, double g, double b, double a) {
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(r), unit(g), unit(b), unit(a));
}

// GTK's shade(): lightness and saturation scaled alike, each kept within 0..1.
QColor shade(const QColor& color, double factor) {
    const QColor hsl = color.toHsl();
    // Qt reports a hue of -1 for greys, which fromHslF does not take as a hue; with no saturation,
    // 0 serves as well.
    return QColor::fromHslF(hsl.hslHueF() < 0 ? 0 : hsl.hslHueF(),
                            float(std::clamp(hsl.hslSaturationF() * factor, 0.0, 1.0)),
                            float(std::clamp(hsl.lightnessF() * factor, 0.0, 1.0)), color.alphaF())
        .toRgb();
}

// Declared ahead because function needs it for its arguments, while parseAt needs function for its
// values.
std::optional<QColor> parseAt(QStringView value, Dialect dialect, const Names& names, int depth);

std::optional<QColor> function(QStringView name, const QList<QStringView>& args, Dialect dialect,
                               const Names& names, int depth) {
    auto colour = [&](int i) { return parseAt(args[i], dialect, names, depth + 1); };
    // A plain alpha runs to 1 in CSS and to 255 in Qt, so half is written 0.5 in one and about 128
    // in the other.
    const double alphaFull = dialect == Dialect::gtkCss ? 1.0 : 255.0;
    if (name == QLatin1String("rgb") || name == QLatin1String("rgba")) {
        // CSS also allows spaces between the components.
        QList<QStringView> parts = args;
        // "rgb(30 30 30)" arrives as one argument and becomes three here.
        if (parts.size() == 1) parts = args[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
        // The fourth component starts at 1, so a colour written without alpha is opaque.
        std::array<double, 4> c{0, 0, 0, 1};
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const auto part = number(parts[i], i == 3 ? alphaFull : 255.0);
            if (!part) return std::nullopt;
            c[std::size_t(i)] = *part;
        }
        return rgbF(c[0], c[1], c[2], c[3]);
    }
    // The key must have exactly the form in which the caller filled the names, "palette(window)"
    // in lower case; an unknown role gives nothing.
    if (name == QLatin1String("palette") && args.size() == 1)
        return names.contains(QStringLiteral("palette(%1)").arg(args[0].toString().toLower()))
                   ? std::optional(
                         names.value(QStringLiteral("palette(%1)").arg(args[0].toString().toLower())))
                   : std::nullopt;
    if (dialect == Dialect::qtStyleSheet) {
        if (!name.startsWith(QLatin1String("q")) || !name.endsWith(QLatin1String("gradient")))
            return std::nullopt;
        // A gradient: its stops averaged ("stop:0 #333, stop:1 #555").
        static const QRegularExpression stop(QStringLiteral("^stop\\s*:\\s*[0-9.]+\\s+(.+)$"));
        // The stops count alike wherever they lie: #333 and #555 average to #444.
        double sum[4] = {0, 0, 0, 0};
        int stops = 0;
        for (QStringView arg : args) {
            const auto match = stop.match(arg.toString());
            // Arguments that place the gradient, such as "x1:0", are not stops and are passed
            // over.
            if (!match.hasMatch()) continue;
            const QString stopColor = match.captured(1);
            const auto c = parseAt(stopColor, dialect, names, depth + 1);
            // Leaving out a stop that cannot be read would shift the average, so the gradient as a
            // whole gives nothing.
            if (!c) return std::nullopt;
            sum[0] += c->redF(), sum[1] += c->greenF(), sum[2] += c->blueF(), sum[3] += c->alphaF();
            ++stops;
        }
        // Also keeps the division below from dividing by zero.
        if (stops == 0) return std::nullopt;
        return rgbF(sum[0] / stops, sum[1] / stops, sum[2] / stops, sum[3] / stops);
    }
    if ((name == QLatin1String("lighter") || name == QLatin1String("darker")) && args.size() == 1) {
        const auto c = colour(0);
        return c ? std::optional(shade(*c, name == QLatin1String("lighter") ? 1.3 : 0.7)) : std::nullopt;
    }
    if ((name == QLatin1String("alpha") || name == QLatin1String("shade")) && args.size() == 2) {
        const auto c = colour(0);
        const auto factor = number(args[1], 1.0);
        if (!c || !factor) return std::nullopt;
        if (name == QLatin1String("shade")) return shade(*c, *factor);
        // The factor scales the alpha the colour already has: alpha(rgba(0, 0, 0, 0.5), 0.5) ends
        // at 0.25.
        return rgbF(c->redF(), c->greenF(), c->blueF(), c->alphaF() * *factor);
    }
    if (name == QLatin1String("mix") && args.size() == 3) {
        const auto a = colour(0), b = colour(1);
        const auto f = number(args[2], 1.0);
        if (!a || !b || !f) return std::nullopt;
        // The factor is the share of the second colour: mix(black, white, 0.25) is a grey of 0.25,
        // and 0 gives the first colour.
        auto at = [&](double x, double y) { return x + (y - x) * *f; };
        return rgbF(at(a->redF(), b->redF()), at(a->greenF(), b->greenF()), at(a->blueF(), b->blueF()),
                    at(a->alphaF(), b->alphaF()));
    }
    return std::nullopt;
}

std::optional<QColor> parseAt(QStringView value, Dialect dialect, const Names& names, int depth) {
    value = value.trimmed();
    if (value.endsWith(QLatin1String("!important"))) value = value.chopped(10).trimmed();
    // The depth limit ends the recursion on deeply nested input before it can use up the stack.
    if (value.isEmpty() || depth > maxDepth) return std::nullopt;
    if (value.startsWith(QLatin1Char('@'))) {
        // The names hold finished colours, not text, so one lookup is enough and definitions
        // cannot send it round in circles.
        const QString name = value.sliced(1).toString();
        return names.contains(name) ? std::optional(names.value(name)) : std::nullopt;
    }
    const qsizetype open = value.indexOf(QLatin1Char('('));
    // The value must be a single call from its name to its last character.
    if (open > 0 && value.endsWith(QLatin1Char(')')))
        return function(value.first(open).trimmed(), arguments(value.sliced(open + 1).chopped(1)), dialect,
                        names, depth);
    // What is left has to be one word; a picture with a position or repeat after it is no plain
    // colour.
    if (value.contains(QLatin1Char('(')) || value.contains(QLatin1Char(' '))) return std::nullopt;
    // CSS writes alpha last (#rrggbbaa), Qt first.
    if (dialect == Dialect::gtkCss && value.startsWith(QLatin1Char('#')) && value.size() == 9) {
        // "#11223380" splits into "#112233" and the alpha 0x80, or 128 of 255. Given whole, Qt
        // would take the 11 for the alpha.
        const QColor rgb = QColor::fromString(value.first(7));
        bool ok = false;
        const int alpha = value.sliced(7).toInt(&ok, 16);
        if (!rgb.isValid() || !ok) return std::nullopt;
        return rgbF(rgb.redF(), rgb.greenF(), rgb.blueF(), alpha / 255.0);
    }
    // Also takes colour names. "transparent" is valid here with an alpha of 0 and is only turned
    // away later, in overMidGrey.
    const QColor named = QColor::fromString(value);
    if (!named.isValid()) return std::nullopt;
    return named;
}

}  // namespace

std::optional<QColor> parse(QStringView value, Dialect dialect, const Names& names) {
    return parseAt(value, dialect, names, 0);
}

QString withoutComments(const QString& sheet) {
    // The shortest match ends each comment at its own closing mark, so rules between two comments
    // survive; the option lets a comment span lines.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = sheet;
    return text.remove(comment);
}

Names definedColors(const QString& sheet, const Names& known) {
    static const QRegularExpression define(QStringLiteral("@define-color\\s+([\\w-]+)\\s+([^;]+);"));
    Names names = known;
    const QString text = withoutComments(sheet);
    for (auto it = define.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Goes through the sheet in order, so a definition can use the names before it, and a
        // later definition of a name replaces the earlier one. One that does not parse is skipped
        // and leaves the names as they were.
        if (const auto color = parse(match.capturedView(2), Dialect::gtkCss, names))
            names.insert(match.captured(1), *color);
    }
    return names;
}

std::optional<QString> background(const QString& sheet, const QStringList& wanted) {
    // Neither half may contain a brace, so a rule nested in an outer block is still matched by
    // itself.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    // Takes background and background-color but not background-image, and of several in one rule
    // the first.
    static const QRegularExpression declaration(
        QStringLiteral("(?:^|[;\\s])background(?:-color)?\\s*:\\s*([^;]+)"));
    const QString text = withoutComments(sheet);
    // One slot for each wanted selector: a later rule overwrites its slot, while the order of
    // `wanted` decides between slots. With "#tray" listed before "window#waybar", the tray wins
    // wherever its rule stands in the sheet.
    std::vector<std::optional<QString>> found(std::size_t(wanted.size()));
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const auto value = declaration.match(match.captured(2));
        if (!value.hasMatch()) continue;
        // A rule for a state (".passive", ":hover") or a part is not the box itself.
        // What stands before the selector since the last rule (`@define-color ...;`, `@import ...;`) is not
        // part of it.
        const QString selectors = match.captured(1).section(QLatin1Char(';'), -1);
        for (const QString& selector : selectors.split(QLatin1Char(','))) {
            // Runs of spaces and line breaks shrink to one space before the comparison, which is
            // otherwise exact: "#tray:hover" does not match "#tray".
            const qsizetype at = wanted.indexOf(selector.simplified());
            if (at >= 0) found[std::size_t(at)] = value.captured(1).trimmed();
        }
    }
    for (const auto& value : found)
        if (value) return value;
    return std::nullopt;
}

std::optional<QColor> overMidGrey(const std::optional<QColor>& color) {
    // Below half opacity, what lies behind the panel would decide the colour, and that is not
    // known here.
    if (!color || color->alphaF() < 0.5) return std::nullopt;
    const double alpha = color->alphaF();
    // Blends with a grey of 0.5 in place of the unknown background: a component of 1 at alpha 0.8
    // gives 0.8 + 0.1 = 0.9.
    auto over = [alpha](double c) { return c * alpha + 0.5 * (1.0 - alpha); };
    return rgbF(over(color->redF()), over(color->greenF()), over(color->blueF()), 1.0);
}

}  // namespace kestrune::style_colors
