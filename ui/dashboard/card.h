#pragma once
// The dashboard's container for one block: the content padded by 14, stretched to the full width, on
// the control background in a rounded rectangle with a faint outline.
#include <QWidget>

namespace kestrune {

class Card : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit Card(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    static constexpr int padding = 14;
    static constexpr double cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

}  // namespace kestrune
