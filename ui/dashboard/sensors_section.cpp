/*
 * Builds the widgets once in the constructor and afterwards only updates them. refresh() makes a
 * whole new model from the store, the unit, the limits and the show-hidden flag, then carries it
 * into the count line, the toggle and the cards. Cards live across refreshes: one that still has a
 * group is filled again, a new group gets a new card, and a vanished group's card is deleted. A
 * click on the toggle and a write of the stored limits both end in refresh().
 */
#include "ui/dashboard/sensors_section.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/sampling/sensor_store.h"
#include "platform/ui/display_unit.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/text_role.h"
#include "ui/dashboard/adaptive_grid_layout.h"
#include "ui/dashboard/card.h"
#include "ui/dashboard/group_list.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

SensorsSection::SensorsSection(SensorStore& store, const DisplayUnit& unit, QWidget* parent,
                               SettingHub* settings)
    : QWidget(parent), store_(store), unit_(unit), settings_(settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new ToneLabel(tr(SensorsSectionModel::heading), roleFont(TextRole::headline),
                                     TextTone::primary, this),
                       0, Qt::AlignBaseline);
    heading->addStretch(1);
    count_ = new ToneLabel({}, roleFont(TextRole::caption), TextTone::secondary, this);
    heading->addWidget(count_, 0, Qt::AlignBaseline);
    hiddenToggle_ = new QPushButton(this);
    hiddenToggle_->setFlat(true);
    hiddenToggle_->setFont(roleFont(TextRole::caption));
    hiddenToggle_->setVisible(false);
    // The flag outlives the toggle's visibility: once set, a sensor hidden later is listed at
    // once, under "Hide 1 hidden sensor".
    connect(hiddenToggle_, &QPushButton::clicked, this, [this] {
        showHidden_ = !showHidden_;
        refresh();
    });
    heading->addWidget(hiddenToggle_, 0, Qt::AlignBaseline);
    column->addLayout(heading);
    grid_ = new QWidget(this);
    gridLayout_ = new AdaptiveGridLayout(minimumColumnWidth, gridSpacing, grid_);
    column->addWidget(grid_);
    // Without settings limits_ stays empty, so no label carries an alert.
    if (settings_) {
        limits_ = StoredSensorLimits::read(settings_->defaults());
        // The signal comes for every key written, so the others are dropped before the limits are
        // read and the cards refilled.
        connect(settings_, &SettingHub::written, this, [this](const std::string& key) {
            if (key != StoredSensorLimits::key) return;
            limits_ = StoredSensorLimits::read(settings_->defaults());
            refresh();
        });
    }
    // Must come last: refresh() uses the labels, the toggle, the grid layout and limits_.
    refresh();
}

void SensorsSection::refresh() {
    model_ = SensorsSectionModel::make(store_.sensors(), store_.pinned(), showHidden_, unit_.current(),
                                       store_.current().date, limits_, unit_.heat(), store_.fans());
    count_->setTextIfChanged(QString::fromStdString(model_.countLine));
    hiddenToggle_->setVisible(model_.hiddenCount > 0);
    if (hiddenToggle_->text().toStdString() != model_.hiddenToggle)
        hiddenToggle_->setText(QString::fromStdString(model_.hiddenToggle));

    std::map<SensorGroup::Case, Card*> kept;
    QList<QWidget*> order;
    for (const auto& group : model_.groups) {
        // For a new group this inserts a null entry, and the reference lets the branch below fill
        // it in place.
        Card*& card = cards_[group.group];
        if (card) {
            static_cast<GroupList*>(card->content())->setGroup(group);
        } else {
            auto* list = new GroupList(store_, group, nullptr, settings_, &unit_);
            // Connected only when the list is made, so a card kept over many refreshes forwards
            // each request once.
            connect(list, &GroupList::showInMenuBarRequested, this, &SensorsSection::showInMenuBarRequested);
            card = new Card(list, grid_);
            gridLayout_->addWidget(card);
        }
        kept[group.group] = card;
        order.append(card);
    }
    // The fans last: their card goes and comes with them.
    if (model_.fans && fansCard_) {
        static_cast<GroupList*>(fansCard_->content())->setGroup(*model_.fans);
    } else if (model_.fans) {
        fansCard_ = new Card(new GroupList(store_, *model_.fans, nullptr, settings_, &unit_), grid_);
        gridLayout_->addWidget(fansCard_);
    } else {
        // Deleting null does nothing, so this also serves a machine that never had fans. The reset
        // keeps fanList() from returning a deleted list.
        delete fansCard_;
        fansCard_ = nullptr;
    }
    if (fansCard_) order.append(fansCard_);
    // A group that lost its last sensor loses its card: no gap, no empty card.
    for (auto& [group, card] : cards_)
        if (!kept.contains(group)) delete card;
    // Until this move cards_ still holds pointers to the cards just deleted, so nothing may read
    // it in between. With groups A and B before and only A now, B's card is deleted and cards_
    // becomes {A}.
    cards_ = std::move(kept);
    gridLayout_->reorder(order);
}

// The list belongs to its card, so the pointer holds only until a refresh drops the group.
GroupList* SensorsSection::groupList(SensorGroup group) const {
    auto it = cards_.find(group);
    return it == cards_.end() ? nullptr : static_cast<GroupList*>(it->second->content());
}

GroupList* SensorsSection::fanList() const {
    return fansCard_ ? static_cast<GroupList*>(fansCard_->content()) : nullptr;
}

QString SensorsSection::countLine() const {
    return count_->text();
}

}  // namespace kestrune
