#pragma once
// A label for text that comes from the machine or the network (product names, sensor names, error
// texts): with eliding on, a text longer than the room it is given ends in "…" instead of widening its
// window, and the whole text shows in the label's tooltip.
#include <QLabel>

namespace kestrune {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Off by default: the label then behaves as a plain one.
    void setEliding(bool on);
    bool eliding() const { return eliding_; }
    // How many characters stay before the ellipsis however short the room (1 by default): a name cut
    // to its first letter says nothing.
    void setLeastShown(int characters) {
        leastShown_ = characters;
        updateGeometry();
    }

    // The text as it is drawn at the label's present width.
    QString shownText() const;
    bool elided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool eliding_ = false;
    int leastShown_ = 1;
};

}  // namespace kestrune
