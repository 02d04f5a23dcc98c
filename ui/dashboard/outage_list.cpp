/*
 * Turns stored connection readings into a short text list of outages. OutageList::refresh reads
 * the readings and passes them to OutageListModel::make, which derives the outages, filters,
 * orders and cuts them. The results are then written into a headline label and a pool of row
 * labels that grows on demand and is reused by later refreshes.
 */
#include "ui/dashboard/outage_list.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

#include "core/connection/connection_reading.h"
#include "core/ports/history_database.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {

QString when(Date date) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000));
    return QLocale().toString(at, "ddd ") + QLocale().toString(at.time(), QLocale::ShortFormat);
}

// The three-argument arg fills all places in one pass, so a percent sign in a link name from the
// history cannot be taken for a placeholder.
QString describe(const Outage& o) {
    const QString length = QString::fromStdString(Outages::length(o.seconds));
    const QString link = QString::fromStdString(OutageListModel::linkText(o.link));
    return o.ongoing ? QCoreApplication::translate("kestrune::OutageList", "%1, %2 so far, %3")
                           .arg(when(o.start), length, link)
                     : QCoreApplication::translate("kestrune::OutageList", "%1, %2, %3")
                           .arg(when(o.start), length, link);
}

}  // namespace

// An outage is kept by its end, not its start. With now at 1,000,000 the window opens at 395,200:
// one starting at 390,000 and lasting 6,000 seconds is kept, one lasting 5,000 is dropped.
OutageListModel OutageListModel::make(const std::vector<ConnectionReading>& readings, Date now) {
    OutageListModel model;
    const Date from{now.secondsSinceReferenceDate - window};
    for (const Outage& o : Outages::from(readings))
        if (o.start.secondsSinceReferenceDate + o.seconds >= from.secondsSinceReferenceDate)
            model.outages.push_back(o);
    std::reverse(model.outages.begin(), model.outages.end());
    // Taken before the cut, so 11 outages give a total of 11 with 8 listed. The cut must follow
    // the reversal, or the newest would be lost.
    model.total = model.outages.size();
    if (model.outages.size() > listLimit) model.outages.resize(listLimit);
    return model;
}

std::string OutageListModel::linkText(const std::string& link) {
    return link == LinkName::offline ? translated("kestrune::OutageList", "no link")
                                     : windowWording()(link.c_str());
}

OutageList::OutageList(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(2);
    // The lines are read back from the history file; a long one must not widen the card.
    last_ = new ToneLabel({}, roleFont(TextRole::caption), TextTone::secondary, this);
    last_->setEliding(true);
    column->addWidget(last_);
    list_ = new QVBoxLayout;
    list_->setContentsMargins(12, 0, 0, 0);
    list_->setSpacing(0);
    column->addLayout(list_);
}

// Reads one day more than the window, so that an outage already under way when the window opens is
// found with its earlier readings; make then drops those that ended too soon.
void OutageList::refresh(HistoryDatabase& reader, Date now) {
    // A period that began before the window still counts when it reaches into it.
    const Date from{now.secondsSinceReferenceDate - OutageListModel::window - 86400};
    const OutageListModel model = OutageListModel::make(reader.connections(from, now), now);
    last_->setTextIfChanged(model.outages.empty()
                                ? tr("No outage in the last 7 days")
                                : tr("Last outage: %1").arg(describe(model.outages.front())));
    // Rows are never removed, just hidden below when there are fewer outages. The model's limit
    // keeps them to 8.
    while (rows_.size() < model.outages.size()) {
        rows_.push_back(new ToneLabel({}, roleFont(TextRole::caption), TextTone::secondary, this));
        rows_.back()->setEliding(true);
        list_->addWidget(rows_.back());
    }
    // With one outage the "Last outage" line says it all; a list starts at two.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool shown = model.outages.size() > 1 && i < model.outages.size();
        rows_[i]->setVisible(shown);
        if (shown) rows_[i]->setTextIfChanged(describe(model.outages[i]));
    }
}

QString OutageList::lastOutageText() const {
    return last_->text();
}

// Empty when there is a single outage, since its row exists but stays hidden.
QStringList OutageList::lines() const {
    QStringList out;
    for (ToneLabel* row : rows_)
        if (!row->isHidden()) out << row->text();
    return out;
}

}  // namespace kestrune
