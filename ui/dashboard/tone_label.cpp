#include "ui/dashboard/tone_label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>

#include "platform/ui/colors.h"
#include "ui/dashboard/card.h"

namespace kestrune {

QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

ToneLabel::ToneLabel(const QString& text, const QFont& font, TextTone tone, QWidget* parent)
    : ElidedLabel(text, parent), tone_(tone) {
    setFont(font);
    // Texts come from the machine and the network (error messages, sensor keys): never read as markup.
    setTextFormat(Qt::PlainText);
    applyColor();
}

void ToneLabel::setColor(std::optional<QColor> color) {
    if (color == color_) return;
    color_ = color;
    applyColor();
}

void ToneLabel::setTextIfChanged(const QString& text) {
    if (text != this->text()) setText(text);
}

namespace {

// Whether two texts differ only in digits, place by place.
bool sameShape(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(a[i].isDigit() && b[i].isDigit())) return false;
    return true;
}

}  // namespace

void ToneLabel::setSteadyText(const QString& text) {
    if (text == this->text()) return;
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const bool fixed = minimumSize() == maximumSize();
    // In a font whose digits share one width, new digits in the same places take the same width: the
    // text is not measured again (shaping it is most of what a new value costs).
    const bool sameWidth = fixed && sameShape(text, this->text()) && tabularDigits();
    setText(text);  // with a fixed size, the layout is not told
    if (sameWidth) return;
    const QMargins m = contentsMargins();
    const int advance = fontMetrics().horizontalAdvance(text) + 2 * margin() + m.left() + m.right();
    if (fixed && advance <= width()) return;
    QSize needed = sizeHint();
    if (fixed) needed = needed.expandedTo(minimumSize());
    setFixedSize(needed);
}

bool ToneLabel::tabularDigits() const {
    if (tabularFor_ != font()) {
        tabularFor_ = font();
        const QFontMetricsF metrics(font());
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        tabular_ = true;
        for (char c = '1'; c <= '9' && tabular_; ++c)
            tabular_ = metrics.horizontalAdvance(QLatin1Char(c)) == zero;
    }
    return tabular_;
}

void ToneLabel::changeEvent(QEvent* event) {
    ElidedLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyColor();
}

QColor ToneLabel::background(const QPalette& inherited) const {
    for (const QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const Card*>(up)) return controlBackground(inherited);
    return inherited.color(QPalette::Window);
}

void ToneLabel::applyColor() {
    if (applying_) return;  // our own palette change comes back as an event
    // The tone is taken from the inherited palette, not our own, whose text colour we have set.
    QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QColor wanted = color_
                        ? readableOn(*color_, background(inherited))
                        : (tone_ == TextTone::secondary ? secondaryText(inherited) : primaryText(inherited));
    if (palette().color(QPalette::WindowText) == wanted) return;
    applying_ = true;
    setTextColor(*this, wanted);
    applying_ = false;
}

}  // namespace kestrune
