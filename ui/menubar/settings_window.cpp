/*
 * Shows the stored settings as controls and writes each choice back as soon as it is made, with no
 * separate step to apply it. The make functions build the groups and connect the controls to their
 * StoredSetting objects. When one of these reports a change, showStored reads everything again and
 * sets the controls with their signals blocked, so that showing a value is never taken for a
 * choice. Two things take a path of their own: the heat limits are checked in pairs by takeHeat,
 * and the login item is read from and written to the desktop directly.
 */
#include "ui/menubar/settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/alerts/alert.h"
#include "core/model/temperature_unit.h"
#include "platform/desktop/login_item.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "ui/menubar/menu_bar_mode.h"
#include "ui/menubar/menu_panel_model.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {

namespace {

// Only the exact text "false" means off, so an empty or unknown value counts as on.
bool isOn(const StoredSetting& setting) {
    return setting.value() != "false";
}

}  // namespace

// The order of the steps matters. The settings come first because the groups connect to them, the
// heat rows get theirs inside makeHeatGroup, and only then can the changes be connected and the
// stored values shown.
SettingsWindow::SettingsWindow(ViewContext& views, LoginItem& loginItem, SensorName sensorName,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      loginItem_(loginItem),
      unit_(new StoredSetting(views.settings, TemperatureUnits::key,
                              TemperatureUnits::rawValue(TemperatureUnits::defaultUnit), this)),
      mode_(new StoredSetting(views.settings, MenuBarModes::key,
                              MenuBarModes::rawValue(MenuBarModes::defaultMode), this)),
      reading_(new StoredSetting(views.settings, TrayReadings::key,
                                 TrayReadings::rawValue(TrayReadings::defaultReading), this)),
      sensor_(new StoredSetting(views.settings, TrayReadings::sensorKey, {}, this)),
      sensorName_(std::move(sensorName)),
      enabled_(new StoredSetting(views.settings, AlertOptions::enabledKey, "true", this)),
      slowAboveSetting_(new StoredSetting(views.settings, AlertOptions::slowAboveKey, {}, this)),
      views_(views) {
    setObjectName(objectName);
    setWindowTitle(tr("Kestrune Settings"));
    setAccessibleName(tr("Kestrune Settings"));
    // These must exist before makeNotificationGroup runs, since it hands each one to its checkbox.
    for (std::size_t i = 0; i < AlertKindInfo::count; ++i)
        kindSettings_[i] = new StoredSetting(views.settings, AlertKindInfo::all()[i].key, "true", this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(makeUnitGroup());
    column->addWidget(makeHeatGroup());
    column->addWidget(makeNotificationGroup());
    column->addWidget(makeMenuBarGroup());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(tr("Close settings"));
    // The Close button has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    column->addWidget(buttons);

    // One slot serves all settings because they affect each other's controls: a new unit, for
    // example, also changes the titles and the numbers of the heat fields.
    for (StoredSetting* s : {unit_, mode_, reading_, sensor_, enabled_, slowAboveSetting_})
        connect(s, &StoredSetting::changed, this, &SettingsWindow::showStored);
    for (StoredSetting* s : kindSettings_)
        connect(s, &StoredSetting::changed, this, &SettingsWindow::showStored);
    for (const HeatRow& row : heat_)
        connect(row.setting, &StoredSetting::changed, this, &SettingsWindow::showStored);
    showStored();
    // The login item is not one of the stored settings, so showStored does not cover it.
    readLaunchAtLogin();
    // Taken last, when the titles and the lists have their texts; measured earlier, the size would
    // not allow for them.
    setFixedSize(sizeHint());
}

// The buttons use the values of the enum as their ids, which lets the handler turn an id straight
// back into a unit.
QGroupBox* SettingsWindow::makeUnitGroup() {
    auto* units = new QGroupBox(tr("Temperatures"), this);
    auto* unitRow = new QHBoxLayout(units);
    unitGroup_ = new QButtonGroup(this);
    celsius_ = new QRadioButton(TemperatureUnits::title(TemperatureUnit::celsius), units);
    fahrenheit_ = new QRadioButton(TemperatureUnits::title(TemperatureUnit::fahrenheit), units);
    celsius_->setAccessibleName(tr("Show temperatures in Celsius"));
    fahrenheit_->setAccessibleName(tr("Show temperatures in Fahrenheit"));
    unitGroup_->addButton(celsius_, static_cast<int>(TemperatureUnit::celsius));
    unitGroup_->addButton(fahrenheit_, static_cast<int>(TemperatureUnit::fahrenheit));
    unitRow->addWidget(celsius_);
    unitRow->addWidget(fahrenheit_);
    unitRow->addStretch(1);
    connect(unitGroup_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A switch from one unit to the other reports twice, once for the button going off and
        // once for the one going on. Only the second is stored.
        if (checked) unit_->setValue(TemperatureUnits::rawValue(static_cast<TemperatureUnit>(id)));
    });
    return units;
}

QGroupBox* SettingsWindow::makeHeatGroup() {
    auto* group = new QGroupBox(tr("Warm and hot"), this);
    auto* grid = new QGridLayout(group);
    warmTitle_ = new QLabel(group);
    hotTitle_ = new QLabel(group);
    grid->addWidget(warmTitle_, 0, 1);
    grid->addWidget(hotTitle_, 0, 2);
    for (std::size_t i = 0; i < heat_.size(); ++i) {
        const SummaryInfo& info = SummaryInfo::all()[i];
        HeatRow& row = heat_[i];
        // Serves here only to report changes. The limits themselves are read and written through
        // StoredHeatScale.
        row.setting = new StoredSetting(views_.settings, info.heatKey, {}, this);
        const QString title = coreText(info.label);
        row.warm = new QLineEdit(group);
        row.hot = new QLineEdit(group);
        row.warm->setAccessibleName(tr("%1 warm from").arg(title));
        row.hot->setAccessibleName(tr("%1 hot from").arg(title));
        for (QLineEdit* field : {row.warm, row.hot}) {
            field->setMaxLength(8);
            field->setFixedWidth(field->fontMetrics().horizontalAdvance("0000.0") + 16);
            // Both fields of a row lead to the same check, because a limit can only be judged
            // together with its partner. The signal comes on Enter or when the field loses focus,
            // not at each key.
            connect(field, &QLineEdit::editingFinished, this, [this, i] { takeHeat(i); });
        }
        row.reason = new QLabel(group);
        row.reason->setObjectName(QString("heatReason%1").arg(i));
        // The label is empty when the window's size is fixed, so room for a reason has to be
        // reserved now or the text would be cut later.
        row.reason->setMinimumWidth(row.reason->fontMetrics().horizontalAdvance(
            coreText(KESTRUNE_TEXT("kestrune::core", "Warm must be under hot"))));
        auto* label = new QLabel(title, group);
        label->setBuddy(row.warm);
        const int line = static_cast<int>(i) + 1;
        grid->addWidget(label, line, 0);
        grid->addWidget(row.warm, line, 1);
        grid->addWidget(row.hot, line, 2);
        grid->addWidget(row.reason, line, 3);
    }
    grid->setColumnStretch(3, 1);
    return group;
}

// Checks a row's two limits as a pair and stores them in Celsius. With Fahrenheit shown, 140 and
// 176 become (140 - 32) * 5 / 9 = 60 and (176 - 32) * 5 / 9 = 80.
void SettingsWindow::takeHeat(std::size_t summary) {
    HeatRow& row = heat_[summary];
    // Leaving a field untouched is no choice: the whole degrees it shows must not replace a stored value.
    if (!row.warm->isModified() && !row.hot->isModified()) return;
    // This is the unit the numbers are shown in, as showHeat takes it from the same setting.
    const TemperatureUnit unit = TemperatureUnits::fromStored(unit_->value());
    bool warmIsNumber = false, hotIsNumber = false;
    // Blanks around the number are accepted, while an empty field counts as no number. The
    // conversion expects a decimal point whatever the desktop's language.
    const double warm = row.warm->text().trimmed().toDouble(&warmIsNumber);
    const double hot = row.hot->text().trimmed().toDouble(&hotIsNumber);
    auto celsius = [unit](double shown) {
        return unit == TemperatureUnit::fahrenheit ? (shown - 32) * 5.0 / 9.0 : shown;
    };
    std::optional<std::string> refusal;
    if (!warmIsNumber || !hotIsNumber)
        refusal = tr("Enter a number").toStdString();
    else
        refusal = HeatScale::refusal(celsius(warm), celsius(hot), unit, windowWording());
    // An accepted pair gives an empty text here, which removes the reason left by an earlier
    // attempt. The same text goes to both fields as their description, so a screen reader gets it
    // too.
    row.reason->setText(QString::fromStdString(refusal.value_or("")));
    row.warm->setAccessibleDescription(row.reason->text());
    row.hot->setAccessibleDescription(row.reason->text());
    // Nothing is stored, and the typed text stays in the fields to be corrected.
    if (refusal) return;
    const SummaryInfo& info = SummaryInfo::all()[summary];
    const HeatScale now = StoredHeatScale::read(views_.settings.defaults());
    // Retyping the limits already in force causes neither a write nor a notification.
    if (now.warm(info.value) == celsius(warm) && now.hot(info.value) == celsius(hot)) return;
    // The write goes past row.setting, so the change has to be announced here, under the key of
    // this summary, and only if the write succeeded.
    if (StoredHeatScale::write(views_.settings.defaults(), info.value, celsius(warm), celsius(hot)))
        emit views_.settings.written(info.heatKey);
}

QGroupBox* SettingsWindow::makeNotificationGroup() {
    auto* notices = new QGroupBox(tr("Notifications"), this);
    auto* noticeColumn = new QVBoxLayout(notices);
    // This switch governs the rest of the group: showStored disables the kinds and the latency
    // field while it is off.
    notifications_ = switchFor(enabled_, tr("Show notifications"), notices);
    notifications_->setAccessibleName(tr("Show notifications"));
    noticeColumn->addWidget(notifications_);
    for (std::size_t i = 0; i < AlertKindInfo::count; ++i) {
        const QString title = coreText(AlertKindInfo::all()[i].title);
        kinds_[i] = switchFor(kindSettings_[i], title, notices);
        kinds_[i]->setAccessibleName(tr("Notify %1").arg(title));
        // Indented under the switch that governs them.
        auto* indented = new QHBoxLayout;
        indented->addSpacing(20);
        indented->addWidget(kinds_[i], 1);
        noticeColumn->addLayout(indented);
    }
    // Slow is the user's word for it: no alert until they say how slow.
    slowAbove_ = new QSpinBox(notices);
    // The range has to begin at 0, because a spin box shows its special text, here "Off", only at
    // its minimum.
    slowAbove_->setRange(0, AlertOptions::slowAboveLimit);
    slowAbove_->setSingleStep(50);
    slowAbove_->setSpecialValueText(tr("Off"));
    slowAbove_->setSuffix(" ms");
    slowAbove_->setAccessibleName(tr("Notify when the connection's latency is above"));
    auto* slowLabel = new QLabel(tr("When the connection is slower than"), notices);
    slowLabel->setBuddy(slowAbove_);
    auto* slowRow = new QHBoxLayout;
    slowRow->addSpacing(20);
    slowRow->addWidget(slowLabel);
    slowRow->addWidget(slowAbove_);
    slowRow->addStretch(1);
    noticeColumn->addLayout(slowRow);
    // Waits for the end of the entry, so typing 250 does not store 2 and 25 on the way. A value of
    // 250 is stored as "250" and 0 as an empty text, which showStored turns back into 0.
    connect(slowAbove_, &QSpinBox::editingFinished, this, [this] {
        const int ms = slowAbove_->value();
        slowAboveSetting_->setValue(ms > 0 ? std::to_string(ms) : std::string());
    });
    return notices;
}

QGroupBox* SettingsWindow::makeMenuBarGroup() {
    auto* menuBar = new QGroupBox(tr("Menu bar"), this);
    auto* form = new QFormLayout(menuBar);
    modePicker_ = new QComboBox(menuBar);
    modePicker_->setAccessibleName(tr("What the menu bar shows"));
    for (MenuBarMode mode : MenuBarModes::allCases)
        modePicker_->addItem(
            QCoreApplication::translate("kestrune::MenuPanelModel", MenuPanelModel::modeTitle(mode)),
            QString(MenuBarModes::rawValue(mode)));
    // The ampersand makes the next letter the label's access key, which moves the focus to the
    // buddy set below.
    auto* modeLabel = new QLabel(tr("&Shows"), menuBar);
    modeLabel->setBuddy(modePicker_);
    form->addRow(modeLabel, modePicker_);
    connect(modePicker_, &QComboBox::activated, this,
            [this](int index) { mode_->setValue(modePicker_->itemData(index).toString().toStdString()); });
    // Stays empty here; showReading fills it, since its entries depend on the chosen sensor.
    readingPicker_ = new QComboBox(menuBar);
    readingPicker_->setAccessibleName(tr("Which temperature the menu bar shows"));
    auto* readingLabel = new QLabel(tr("&Temperature"), menuBar);
    readingLabel->setBuddy(readingPicker_);
    form->addRow(readingLabel, readingPicker_);
    connect(readingPicker_, &QComboBox::activated, this, [this](int index) {
        reading_->setValue(readingPicker_->itemData(index).toString().toStdString());
    });
    openAtLogin_ = new QCheckBox(tr("Open at login"), menuBar);
    openAtLogin_->setAccessibleName(tr("Open Kestrune at login"));
    form->addRow(openAtLogin_);
    // After a refusal the box is set back with its signal blocked, so this handler does not run a
    // second time. The signal is emitted either way, once the box shows the real state.
    connect(openAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loginItem_.setEnabled(on)) readLaunchAtLogin();  // show what is really registered
        emit launchAtLoginChanged();
    });
    return menuBar;
}

// Makes a checkbox that stores "true" or "false", the form isOn reads. It does not show the stored
// value yet; showStored does that.
QCheckBox* SettingsWindow::switchFor(StoredSetting* setting, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    connect(box, &QCheckBox::toggled, this, [setting](bool on) { setting->setValue(on ? "true" : "false"); });
    return box;
}

// Brings the controls in line with the settings. Each is blocked while it is set: otherwise it
// would report the new state as a choice, write it back and could lead here again.
void SettingsWindow::showStored() {
    const TemperatureUnit unit = TemperatureUnits::fromStored(unit_->value());
    {
        // The group is blocked and not the buttons, because the handler listens to the group's
        // signal.
        QSignalBlocker block(unitGroup_);
        (unit == TemperatureUnit::fahrenheit ? fahrenheit_ : celsius_)->setChecked(true);
    }
    const MenuBarMode mode = MenuBarModes::fromStored(mode_->value());
    {
        QSignalBlocker block(modePicker_);
        modePicker_->setCurrentIndex(modePicker_->findData(QString(MenuBarModes::rawValue(mode))));
    }
    showReading();
    showHeat();
    const bool enabled = isOn(*enabled_);
    {
        QSignalBlocker block(notifications_);
        notifications_->setChecked(enabled);
    }
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        QSignalBlocker block(kinds_[i]);
        // A kind keeps its own choice while notifications are off. It is only greyed out, and
        // comes back as it was when they are turned on again.
        kinds_[i]->setChecked(isOn(*kindSettings_[i]));
        kinds_[i]->setEnabled(enabled);
    }
    {
        QSignalBlocker block(slowAbove_);
        // No stored limit becomes 0, which the field shows as "Off".
        slowAbove_->setValue(AlertOptions::slowAboveFromStored(slowAboveSetting_->value()).value_or(0));
        slowAbove_->setEnabled(enabled);
    }
}

// Writes the limits in the chosen unit without decimals, so a limit of 60 °C appears as 60 or 140.
// What was typed but not accepted is replaced.
void SettingsWindow::showHeat() {
    const TemperatureUnit unit = TemperatureUnits::fromStored(unit_->value());
    const HeatScale scale = StoredHeatScale::read(views_.settings.defaults());
    warmTitle_->setText(tr("Warm from (%1)").arg(TemperatureUnits::symbol(unit)));
    hotTitle_->setText(tr("Hot from (%1)").arg(TemperatureUnits::symbol(unit)));
    for (std::size_t i = 0; i < heat_.size(); ++i) {
        const SummaryField summary = SummaryInfo::all()[i].value;
        // Setting the text from code also clears the field's modified mark, which takeHeat relies
        // on to tell an entry by the user from a number merely shown.
        heat_[i].warm->setText(QString::fromStdString(temperatureNumber(scale.warm(summary), unit, 0)));
        heat_[i].hot->setText(QString::fromStdString(temperatureNumber(scale.hot(summary), unit, 0)));
        heat_[i].reason->clear();
    }
}

// Rebuilds the whole list, because the entry for a single sensor may come or go and its title
// changes with the sensor.
void SettingsWindow::showReading() {
    const TrayReading reading = TrayReadings::fromStored(reading_->value());
    const std::string key = sensor_->value();
    // Clearing and refilling the list moves the current entry several times, and none of these
    // moves is a choice.
    QSignalBlocker block(readingPicker_);
    readingPicker_->clear();
    for (TrayReading each : TrayReadings::allCases) {
        QString title = QCoreApplication::translate("kestrune::TrayReadings", TrayReadings::title(each));
        if (each == TrayReading::sensor) {
            // The one sensor is chosen from a sensor's context menu in the dashboard; until then there is
            // nothing to pick here.
            if (key.empty() && reading != TrayReading::sensor) continue;
            // With a sensor stored, the title is the name the lookup gives for its key, or the key
            // itself when the window was made without a lookup. With none stored, the entry is
            // here only because this reading is in use.
            title = key.empty() ? tr("One sensor (none chosen)")
                                : QString::fromStdString(sensorName_ ? sensorName_(key) : key);
        }
        readingPicker_->addItem(title, QString(TrayReadings::rawValue(each)));
    }
    // The reading in use is never skipped above, so the search has an entry to find.
    readingPicker_->setCurrentIndex(readingPicker_->findData(QString(TrayReadings::rawValue(reading))));
}

void SettingsWindow::readLaunchAtLogin() {
    // Keeps the toggled handler from asking the desktop to register the state that was just read
    // from it.
    QSignalBlocker block(openAtLogin_);
    openAtLogin_->setChecked(loginItem_.isEnabled());
}

// A plain QWidget, unlike a QDialog, does not close on Escape by itself. Other keys go on to the
// base class.
void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kestrune
