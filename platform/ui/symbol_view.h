#pragma once
// A symbol as a widget: drawn at the widget's size, in a set colour or the palette's text colour.
#include <QWidget>
#include <optional>
#include <string>

namespace kestrune {

class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(std::string name, int side = 16, QWidget* parent = nullptr);

    void setSymbol(std::string name);
    const std::string& symbol() const { return name_; }
    // No colour: the palette's text colour, which follows the theme.
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override { return QSize(side_, side_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    int side_;
    std::optional<QColor> color_;
};

}  // namespace kestrune
