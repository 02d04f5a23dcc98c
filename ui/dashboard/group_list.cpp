/*
 * Shows one group of sensors or fans as a header above a column of rows, and lets the user pin,
 * hide, rename and set alerts from them. New data comes in through setGroup(), which updates the
 * existing rows and rebuilds them only when their keys change. User actions go the other way: a
 * click or a context menu entry ends in a call on the store, a write to the settings or a signal.
 * Rows are found by key, and whether the group holds fans decides which menu and which limit
 * dialog appear.
 */
#include "ui/dashboard/group_list.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/display_unit.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

// Whether this is a fan list is taken from the group once, here, and setGroup() does not change
// it, so a list must keep receiving groups of the same kind. The settings and the unit may be
// null; the menu then leaves out the entries that need them.
GroupList::GroupList(SensorStore& store, const SensorsSectionModel::Group& group, QWidget* parent,
                     SettingHub* settings, const DisplayUnit* unit)
    : QWidget(parent),
      store_(store),
      settings_(settings),
      unit_(unit),
      column_(new QVBoxLayout(this)),
      fans_(group.fans) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    auto* header = new QHBoxLayout;
    title_ = new ToneLabel({}, withWeight(roleFont(TextRole::body), FontWeight::semibold), TextTone::primary,
                           this);
    summary_ = new ToneLabel({}, roleFont(TextRole::caption), TextTone::secondary, this);
    title_->setEliding(true);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(summary_, 0, Qt::AlignVCenter);
    column_->addLayout(header);
    // Comes last because it writes to the two header labels and adds rows to the column below
    // them.
    setGroup(group);
}

void GroupList::setGroup(const SensorsSectionModel::Group& group) {
    title_->setTextIfChanged(QString::fromStdString(group.title));
    summary_->setSteadyText(localizedNumbers(QString::fromStdString(group.summary)));
    // Compares length and order as well as keys, so an added, removed or moved row leads to a
    // rebuild, while new values alone keep the widgets.
    bool sameSensors = std::equal(rows_.begin(), rows_.end(), group.rows.begin(), group.rows.end(),
                                  [](const Row& shown, const auto& row) { return shown.key == row.key; });
    if (!sameSensors) rebuildRows(group.rows);
    // Kept for showMenu(), which runs later and needs to know whether the row was hidden.
    shown_ = group.rows;
    // One index serves both lists: the keys either matched in order or the rows were just rebuilt
    // from this group.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& row = group.rows[i];
        rows_[i].name->setTextIfChanged(row.hidden ? tr("%1 (hidden)").arg(QString::fromStdString(row.label))
                                                   : QString::fromStdString(row.label));
        // Set only when it differs: every assignment is an event, for each row at every sample.
        if (QString tip = QString::fromStdString(row.tooltip); rows_[i].widget->toolTip() != tip)
            rows_[i].widget->setToolTip(tip);
        // setChecked() does not emit clicked, so showing the store's state here does not call
        // toggled() and write it back.
        rows_[i].box->setChecked(row.pinned);
        rows_[i].value->setSteadyText(localizedNumbers(QString::fromStdString(row.value)));
        // A screen reader meets the box alone, so it says what ticking it does and to which reading.
        const QString spoken = localizedNumbers(QString::fromStdString(row.spokenValue));
        const QString boxName = tr("Pin %1, %2").arg(QString::fromStdString(row.label), spoken);
        if (rows_[i].box->accessibleName() != boxName) rows_[i].box->setAccessibleName(boxName);
        if (rows_[i].value->accessibleName() != spoken) rows_[i].value->setAccessibleName(spoken);
        // A speed has no heat colour: it reads in the text's own.
        rows_[i].value->setColor(fans_ ? std::nullopt : std::optional(toQColor(row.color)));
    }
}

// Returns null when no row has the key, which callers must check, as the rows follow whatever
// group was set last.
QCheckBox* GroupList::checkBox(const std::string& key) const {
    for (const auto& row : rows_)
        if (row.key == key) return row.box;
    return nullptr;
}

ToneLabel* GroupList::nameLabel(const std::string& key) const {
    for (const auto& row : rows_)
        if (row.key == key) return row.name;
    return nullptr;
}

void GroupList::rebuildRows(const std::vector<SensorsSectionModel::Row>& rows) {
    // Deleting a row's widget also deletes its box, labels and layout, takes it out of the column
    // and ends its connections. The stored pointers dangle from then on, so the list is cleared
    // right after.
    for (auto& row : rows_) delete row.widget;
    rows_.clear();
    const QFont caption = roleFont(TextRole::caption);
    const QFont value = monospacedDigits(withWeight(roleFont(TextRole::body), FontWeight::semibold));
    for (const auto& row : rows) {
        auto* widget = new QWidget(this);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(widget);
        box->setVisible(!fans_);  // a speed is not plotted on the temperature chart
        // The name is a label of its own beside the box, so a long one can end in an ellipsis; it and the
        // key belong to the box's label: clicking either ticks the box too.
        auto* name = new ToneLabel({}, box->font(), TextTone::primary, widget);
        name->setEliding(true);
        name->setLeastShown(leastNameShown);
        // A label does nothing with a click by itself; the filter passes the release on to the
        // row's box.
        name->installEventFilter(this);
        auto* key = new ToneLabel(QString::fromStdString(row.key), caption, TextTone::secondary, widget);
        // A controller's short key stays whole, so the name gives way first; a long identity
        // ("coretemp@coretemp.0/temp14") may end in an ellipsis too.
        key->setEliding(row.key.size() > shortKey);
        key->installEventFilter(this);
        auto* shown = new ToneLabel({}, value, TextTone::primary, widget);
        line->addWidget(box, 0, Qt::AlignVCenter);
        line->addWidget(name, 0, Qt::AlignVCenter);
        line->addSpacing(4);
        line->addWidget(key, 0, Qt::AlignVCenter);
        line->addStretch(1);
        line->addWidget(shown, 0, Qt::AlignVCenter);
        // The handlers below capture this copy, because the row belongs to the caller's vector and
        // may be gone when they run.
        std::string k = row.key;
        connect(box, &QCheckBox::clicked, this, [this, k](bool checked) { toggled(k, checked); });
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, k, widget](const QPoint& at) { showMenu(k, widget, at); });
        column_->addWidget(widget);
        rows_.push_back({row.key, widget, box, name, key, shown});
    }
}

void GroupList::toggled(const std::string& key, bool pin) {
    // The box is looked up by key after the store has been asked, then set from the store's pins.
    // If the pin was refused, the tick the click has already drawn is taken away again.
    store_.setPinned(key, pin);
    // The store may refuse (twelve pins already): the box always shows what the store holds, at once.
    const auto& pinned = store_.pinned();
    if (QCheckBox* box = checkBox(key))
        box->setChecked(std::find(pinned.begin(), pinned.end(), key) != pinned.end());
}

void GroupList::setHidden(const std::string& key, bool hide) {
    store_.setHidden(key, hide);
}

void GroupList::rename(const std::string& key) {
    // Holds copies of the names, so nothing points into the store's lists while the dialog is
    // open.
    std::optional<std::pair<std::string, std::string>> names;  // the driver's and the user's
    for (const Sensor& s : store_.sensors())
        if (s.key == key) names.emplace(s.driverLabel(), s.userName);
    // Fans without an identity have an empty key; the check keeps an empty key from matching one
    // of them.
    for (const Fan& f : store_.fans())
        if (!key.empty() && f.key == key) names.emplace(f.driverLabel(), f.userName);
    if (!names) return;
    const QString driver = QString::fromStdString(names->first);
    QInputDialog dialog(this);
    dialog.setObjectName("renameSensor");
    dialog.setWindowTitle(tr("Rename Sensor"));
    dialog.setLabelText(tr("Name for \u201C%1\u201D (leave empty for this one):").arg(driver));
    dialog.setTextValue(QString::fromStdString(names->second));
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(static_cast<int>(StoredSensorNames::nameLength));
    if (dialog.exec() != QDialog::Accepted) return;
    // The store has the last word on the name even though the field already limits its length. An
    // emptied field is passed on as an empty name.
    if (!store_.setName(key, dialog.textValue().toStdString()))
        QMessageBox::warning(this, tr("Rename Sensor"),
                             tr("A sensor's name is one line of at most 64 characters, and at most 512 "
                                "sensors can have one."));
}

// Needs the settings, and for a temperature list the unit too; showMenu() offers the alert entries
// only when they are there. Fans get a lower limit in rpm, other sensors an upper one in the
// user's unit.
void GroupList::askLimit(const std::string& key) {
    const auto stored = StoredSensorLimits::read(settings_->defaults());
    const auto it = stored.find(key);
    if (fans_) {
        // The limit set, else a round figure well under where the fan turns now.
        double rpm = 500;
        if (it != stored.end() && it->second.below) {
            rpm = it->second.value;
        } else {
            // Proposes 60% of the present speed, rounded down to a hundred and at least 100: 1450
            // rpm gives 870 and so 800, while 150 rpm gives 90, which is raised to 100. A stopped
            // fan, or one that reports only a share, keeps 500.
            for (const Fan& f : store_.fans())
                if (f.key == key && !f.shareOnly && f.rpm > 0)
                    rpm = std::max(100.0, std::floor(f.rpm * 0.6 / 100) * 100);
        }
        QInputDialog dialog(this);
        dialog.setObjectName("sensorLimit");
        dialog.setWindowTitle(tr("Alert Below"));
        dialog.setLabelText(tr("Tell me when it turns slower than (rpm):"));
        dialog.setInputMode(QInputDialog::IntInput);
        dialog.setIntRange(1, static_cast<int>(SensorLimit::highestSpeed));
        dialog.setIntStep(100);
        // Clamped before the cast, since converting a stored number too large for an int would be
        // undefined.
        dialog.setIntValue(static_cast<int>(std::clamp(rpm, 1.0, SensorLimit::highestSpeed)));
        if (dialog.exec() != QDialog::Accepted) return;
        storeLimit(key, SensorLimit{static_cast<double>(dialog.intValue()), true});
        return;
    }
    const TemperatureUnit unit = unit_->current();
    // The limit set, else a round figure a little above where the sensor is now.
    double celsius = 80;
    if (it != stored.end()) {
        celsius = it->second.value;
    } else {
        // Adds 5 and rounds up to a multiple of 5, so the proposal lies 5 to just under 10 degrees
        // above the reading: 52 gives 60, and so does 55.
        for (const Sensor& s : store_.sensors())
            if (s.key == key && s.live()) celsius = std::ceil((s.value + 5) / 5) * 5;
    }
    // The clamp works in Celsius, the unit limits are stored in, so it has to come before the
    // conversion for display.
    celsius = std::clamp(celsius, SensorLimit::lowestTemperature, SensorLimit::highestTemperature);
    QInputDialog dialog(this);
    dialog.setObjectName("sensorLimit");
    dialog.setWindowTitle(tr("Alert Above"));
    dialog.setLabelText(tr("Tell me when it reaches (%1):").arg(TemperatureUnits::symbol(unit)));
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleDecimals(0);
    // The low end is rounded up and the high end down, so that no whole degree on offer converts
    // to a value outside the stored limits. The range is set before the value because the dialog
    // forces the value into it.
    dialog.setDoubleRange(std::ceil(inUnit(SensorLimit::lowestTemperature, unit)),
                          std::floor(inUnit(SensorLimit::highestTemperature, unit)));
    dialog.setDoubleValue(std::round(inUnit(celsius, unit)));
    if (dialog.exec() != QDialog::Accepted) return;
    const double shown = dialog.doubleValue();
    // The entry is turned back into Celsius: 176 °F becomes 144 * 5 / 9 = 80.
    storeLimit(key, SensorLimit{unit == TemperatureUnit::fahrenheit ? (shown - 32) * 5.0 / 9.0 : shown});
}

// The "No alert" entries pass no limit here; the dialogs pass the one entered.
void GroupList::storeLimit(const std::string& key, const std::optional<SensorLimit>& limit) {
    if (!StoredSensorLimits::write(settings_->defaults(), key, limit)) {
        QMessageBox::warning(this, tr("Alert Above"),
                             tr("At most 512 sensors can have an alert of their own."));
        return;
    }
    // Announced only after a successful write, so listeners on the hub do not read again for a
    // change that was refused.
    emit settings_->written(StoredSensorLimits::key);
}

// The position is relative to the row and is mapped to the screen for the menu. A key that is no
// longer among the rows shown opens nothing.
void GroupList::showMenu(const std::string& key, QWidget* row, const QPoint& at) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [&key](const auto& r) { return r.key == key; });
    if (it == shown_.end()) return;
    const bool hidden = it->hidden;
    QMenu menu(this);
    if (fans_) {
        // A fan the source gave no identity has nothing to keep a name or a limit under.
        if (key.empty() || !settings_) return;
        QAction* renameFan = menu.addAction(tr("Rename\u2026"));
        QAction* alertBelow = menu.addAction(tr("Alert below\u2026"));
        QAction* none = nullptr;
        if (StoredSensorLimits::read(settings_->defaults()).count(key)) none = menu.addAction(tr("No alert"));
        QAction* picked = menu.exec(row->mapToGlobal(at));
        if (picked && picked == renameFan) rename(key);
        if (picked && picked == alertBelow) askLimit(key);
        // Without a stored limit this action is null, and so is the result of a dismissed menu.
        // Without the first test, closing the menu would count as choosing "No alert".
        if (picked && picked == none) storeLimit(key, std::nullopt);
        return;
    }
    QAction* action = menu.addAction(hidden ? tr("Show Sensor") : tr("Hide Sensor"));
    // A hidden sensor would only show "--" in the tray.
    QAction* menuBar = hidden ? nullptr : menu.addAction(tr("Show in menu bar"));
    QAction* renameAction = menu.addAction(tr("Rename\u2026"));
    QAction* alertAbove = nullptr;
    QAction* noAlert = nullptr;
    if (settings_ && unit_) {
        alertAbove = menu.addAction(tr("Alert above\u2026"));
        if (StoredSensorLimits::read(settings_->defaults()).count(key))
            noAlert = menu.addAction(tr("No alert"));
    }
    // Blocks until the menu closes and returns null when it is dismissed. Entries that were not
    // added are null too, so they are compared only after a check; the hide entry always exists
    // and needs none.
    QAction* chosen = menu.exec(row->mapToGlobal(at));
    if (chosen && chosen == alertAbove) askLimit(key);
    if (chosen && chosen == noAlert) storeLimit(key, std::nullopt);
    if (chosen == action) setHidden(key, !hidden);
    if (chosen && chosen == renameAction) rename(key);
    if (chosen && chosen == menuBar) emit showInMenuBarRequested(key);
}

// Uses click() rather than setChecked(), because only a click emits the signal that leads to
// toggled() and the store. The event then goes on to the base class, so the label still receives
// it.
bool GroupList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const auto& row : rows_)
            if (row.keyLabel == watched || row.name == watched) row.box->click();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrune
