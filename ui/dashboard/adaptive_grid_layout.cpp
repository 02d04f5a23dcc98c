/*
 * Places its items in equal columns, row by row, and answers how tall the result is for a given
 * width. Measuring and placing share arrange(), so both follow the same rules. The measured height
 * is cached for one width, and adding, taking or reordering items drops it through invalidate().
 */
#include "ui/dashboard/adaptive_grid_layout.h"

#include <QWidget>
#include <algorithm>

namespace kestrune {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(minimumColumnWidth) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items only; the widgets in them belong to their parent widget.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

void AdaptiveGridLayout::reorder(const QList<QWidget*>& widgets) {
    QList<QLayoutItem*> ordered;
    for (QWidget* w : widgets) {
        auto it =
            std::find_if(items_.begin(), items_.end(), [w](QLayoutItem* i) { return i->widget() == w; });
        if (it != items_.end()) ordered.append(*it);
    }
    // A list that matches fewer widgets than there are items leaves the order as it was.
    if (ordered == items_ || ordered.size() != items_.size()) return;
    items_ = ordered;
    invalidate();
}

int AdaptiveGridLayout::columnsFor(int width) const {
    const int gap = spacing();
    // The last column needs no gap after it, so one gap is added to the width: with a minimum of
    // 300 and a gap of 10, 920 gives 930 / 310 = 3 columns.
    return std::max(1, (width + gap) / (minimumColumnWidth_ + gap));
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    if (width != cachedWidth_) {
        cachedHeight_ = arrange(QRect(0, 0, width, 0), false);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

QSize AdaptiveGridLayout::sizeHint() const {
    return QSize(minimumColumnWidth_, heightForWidth(minimumColumnWidth_));
}

QSize AdaptiveGridLayout::minimumSize() const {
    return QSize(minimumColumnWidth_, 0);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void AdaptiveGridLayout::invalidate() {
    cachedWidth_ = -1;  // an item has changed its size since the last measure
    QLayout::invalidate();
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) visible.append(item);
    // Items that report themselves empty, such as hidden widgets, take no cell; with none left
    // there is no last gap to subtract below.
    if (visible.isEmpty()) return 0;

    const int gap = spacing();
    const int columns = columnsFor(rect.width());
    // Division rounds down, so a few pixels can stay free at the right: 925 wide gives 905 / 3 =
    // 301 and leaves 2.
    const int columnWidth = std::max(0, (rect.width() - gap * (columns - 1)) / columns);
    int y = rect.y();
    for (int row = 0; row * columns < visible.size(); ++row) {
        int rowHeight = 0;
        for (int col = 0; col < columns && row * columns + col < visible.size(); ++col) {
            QLayoutItem* item = visible[row * columns + col];
            int h = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            if (apply) item->setGeometry(QRect(rect.x() + col * (columnWidth + gap), y, columnWidth, h));
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + gap;
    }
    // The loop also added a gap after the last row.
    return y - gap - rect.y();
}

}  // namespace kestrune
