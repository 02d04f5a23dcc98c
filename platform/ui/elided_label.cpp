#include "platform/ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace kestrune {

void ElidedLabel::setEliding(bool on) {
    if (on == eliding_) return;
    eliding_ = on;
    if (on) setWordWrap(false);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    if (!eliding_) return text();
    // The width as the label draws it, so what is measured is what the user sees.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    if (!eliding_) return full;
    // Room for the first letters and the ellipsis; the rest of the text waits for space.
    const QMargins m = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(text().left(leastShown_) + QChar(0x2026)) +
                      2 * margin() + m.left() + m.right();
    return {std::min(full.width(), least), full.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!eliding_) {
        QLabel::paintEvent(event);
        return;
    }
    const QString shown = shownText();
    // The tooltip follows what was last drawn: the whole text exactly when part of it is hidden.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip) setToolTip(tip);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace kestrune
