#pragma once
// The palettes widget tests draw in: the style's own light one, and a dark one as dark desktop themes
// give it (a near-black window, a slightly lighter base for cards and fields, light text, a blue
// highlight).
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <utility>
#include <vector>

namespace kestrune::test {

inline QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

inline QPalette darkPalette() {
    QPalette p;
    const QColor window(0x24, 0x24, 0x24), base(0x30, 0x30, 0x30), text(0xee, 0xee, 0xee);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(group, QPalette::Midlight, QColor(0x44, 0x44, 0x44));
        p.setColor(group, QPalette::Mid, QColor(0x2c, 0x2c, 0x2c));
        p.setColor(group, QPalette::Dark, QColor(0x1c, 0x1c, 0x1c));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

// Both, named, for a loop over themes.
inline std::vector<std::pair<const char*, QPalette>> themes() {
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

}  // namespace kestrune::test
