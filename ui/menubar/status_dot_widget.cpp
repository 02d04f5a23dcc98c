/*
 * Paints the dot and sets its phrase beside it in a row. Every change of state goes through
 * `refresh()`, which builds a `StatusDot` from the two stored values and hands its colour to the
 * dot and its phrase to the label.
 */
#include "ui/menubar/status_dot_widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "platform/ui/colors.h"
#include "platform/ui/text_role.h"
#include "ui/menubar/status_dot.h"

namespace kestrune {

class StatusDotWidget::Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) {
        const int side = static_cast<int>(StatusDot::dotSize);
        setFixedSize(side, side);
    }
    void setColor(const QColor& color) {
        // An unchanged colour schedules no repaint.
        if (color == color_) return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

StatusDotWidget::StatusDotWidget(ThermalState state, QWidget* parent)
    : QWidget(parent), state_(state), dot_(new Dot(this)), phrase_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(StatusDot::spacing));
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(phrase_, 0, Qt::AlignVCenter);
    phrase_->setFont(roleFont(TextRole::caption));
    // Needed here because `setState()` returns early for the state already held, so the first
    // colour and phrase would otherwise stay unset.
    refresh();
}

void StatusDotWidget::setState(ThermalState state, bool nothingRead) {
    if (state == state_ && nothingRead == nothingRead_) return;
    state_ = state;
    nothingRead_ = nothingRead;
    refresh();
}

QString StatusDotWidget::phrase() const {
    return phrase_->text();
}

void StatusDotWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dimmed text colour is computed from the palette and set on the label, so it has to be
    // worked out again; the dot's colour does not depend on the palette.
    if (event->type() == QEvent::PaletteChange) setTextColor(*phrase_, secondaryText(palette()));
}

void StatusDotWidget::refresh() {
    const StatusDot dot{state_, nothingRead_};
    dot_->setColor(toQColor(dot.color()));
    // The context must match the one the phrases are marked with, or the lookup falls back to the
    // source text.
    phrase_->setText(QCoreApplication::translate("kestrune::StatusDot", dot.phrase().c_str()));
    setTextColor(*phrase_, secondaryText(palette()));
}

}  // namespace kestrune
