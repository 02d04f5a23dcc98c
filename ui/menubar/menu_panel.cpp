/*
 * Builds the drop-down panel once, as a single column of items, and afterwards redraws it from a
 * MenuPanelModel. A change in the store, the monitor or the display unit leads to refresh, which
 * computes a fresh model and hands it to render; a hidden panel skips this and catches up in
 * showEvent. Colours depend on the palette, so restyle applies them again when the theme changes.
 * The menu-bar mode and the login item are written from here, while opening the dashboard,
 * settings, updating and quitting leave as signals.
 */
#include "ui/menubar/menu_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"
#include "platform/desktop/login_item.h"
#include "platform/desktop/update_launcher.h"
#include "platform/ui/change_bridge.h"
#include "platform/ui/colors.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/symbol.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "ui/menubar/status_dot_widget.h"

namespace kestrune {

namespace {

// The model keeps its texts as std::string in UTF-8, and widgets take QString; the conversions for
// drawing pass through here.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Leaves eliding off, for fixed captions and numbers that should be shown whole; elidedLabel below
// turns it on for texts of unknown length.
ElidedLabel* label(const QString& text, TextRole role, QWidget* parent) {
    auto* l = new ElidedLabel(text, parent);
    l->setFont(roleFont(role));
    return l;
}

// Texts from the machine and the network end in an ellipsis at the panel's fixed width.
ElidedLabel* elidedLabel(TextRole role, QWidget* parent) {
    auto* l = label(QString(), role, parent);
    // Without this a text that looks like markup would be drawn as rich text instead of as it was
    // received.
    l->setTextFormat(Qt::PlainText);
    l->setEliding(true);
    return l;
}

}  // namespace

// All items are created here and then stay for the panel's lifetime; later redraws change only
// their text, colour and visibility. The reading rows are the exception, since buildRows adds and
// deletes them as fans come and go.
MenuPanel::MenuPanel(SensorStore& store, ConnectionMonitor& connection, ViewContext& views,
                     LoginItem& loginItem, std::optional<std::string> sourceDir, QWidget* parent)
    : QWidget(parent),
      store_(store),
      connection_(connection),
      unit_(views.unit),
      loginItem_(loginItem),
      sourceDir_(std::move(sourceDir)),
      mode_(new StoredSetting(views.settings, MenuBarModes::key,
                              MenuBarModes::rawValue(MenuBarModes::defaultMode), this)) {
    setObjectName("menuPanel");
    setWindowTitle("Kestrune");
    // Compositors give drop-down menus their drop shadow; this tells them the panel is one.
    setAttribute(Qt::WA_X11NetWmWindowTypeDropDownMenu);
    setFixedWidth(MenuPanelModel::width);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(MenuPanelModel::margin, MenuPanelModel::margin, MenuPanelModel::margin,
                               MenuPanelModel::margin);
    column->setSpacing(MenuPanelModel::spacing);

    using I = PanelItem;
    // Files each widget under its PanelItem value as well as adding it to the column. The calls
    // below must follow the order of the enum, so that the array and the column agree, and none
    // may be left out: showItems dereferences each slot.
    auto place = [&](PanelItem item, QWidget* widget, Qt::Alignment alignment = {}) {
        items_[static_cast<std::size_t>(item)] = widget;
        column->addWidget(widget, 0, alignment);
    };
    place(I::header, buildHeader());
    place(I::readings, buildReadings(), Qt::AlignLeft);
    place(I::connection, buildConnection());
    place(I::error, buildError());
    place(I::divider, buildDivider());
    place(I::openDashboard, buildOpenDashboard(), Qt::AlignLeft);
    place(I::settings, buildSettings(), Qt::AlignLeft);
    place(I::update, buildUpdate(), Qt::AlignLeft);
    place(I::menuBarMode, buildMenuBarMode());
    place(I::openAtLogin, buildOpenAtLogin(), Qt::AlignLeft);
    place(I::quit, buildQuit(), Qt::AlignLeft);

    // Both sources report through one signal, so a change in either redraws the whole panel. The
    // visibility check saves the work for a closed panel, and showEvent makes up for what was
    // skipped.
    auto* bridge = new ChangeBridge(this);
    bridge->watch(store_);
    bridge->watch(connection_);
    connect(bridge, &ChangeBridge::changed, this, [this] {
        if (isVisible()) refresh();
    });
    // A new unit alters the text of the readings and not their values, so neither the store nor
    // the monitor need have anything to report; the panel has to listen for it separately.
    connect(&unit_, &DisplayUnit::changed, this, [this] {
        if (isVisible()) refresh();
    });

    // These three need the builders to have run, because they use the labels, the buttons and the
    // picker through their member pointers. The size hint measured below also relies on the picker
    // already holding its choices.
    restyle();
    showMode();
    refresh();
    // Wider where the desktop's font leaves the menu bar's choices no room at the usual width (GNOME's
    // larger font cut "Temperature and latency" short): a control shows its whole choice.
    const int needed =
        items_[static_cast<std::size_t>(I::menuBarMode)]->sizeHint().width() + 2 * MenuPanelModel::margin;
    // With a margin of 14 on both sides, a picker row that asks for 270 needs 270 + 28 = 298,
    // which is over 290, so the panel becomes 298 wide. A row that asks for 262 needs exactly 290
    // and changes nothing.
    if (needed > MenuPanelModel::width) setFixedWidth(needed);
}

QWidget* MenuPanel::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName("header");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label("Kestrune", TextRole::headline, header), 0, Qt::AlignVCenter);
    auto* chip = elidedLabel(TextRole::subheadline, header);
    // The longest thermal phrase once squeezed "M2 Pro" to "M…": a chip name keeps what names it.
    chip->setLeastShown(leastChipShown);
    chip_ = chip;
    chip_->setObjectName("chip");
    row->addWidget(chip_, 1, Qt::AlignVCenter);
    row->addStretch(1);
    // The nominal state is only a starting value; the first refresh, at the end of the
    // constructor, replaces it through render.
    status_ = new StatusDotWidget(ThermalState::nominal, header);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    return header;
}

// Starts as an empty grid. The rows are not known yet, since their number depends on the fans, so
// buildRows fills the grid at each render.
QWidget* MenuPanel::buildReadings() {
    readings_ = new QWidget(this);
    readings_->setObjectName("readings");
    grid_ = new QGridLayout(readings_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(MenuPanelModel::columnSpacing);
    grid_->setVerticalSpacing(MenuPanelModel::rowSpacing);
    return readings_;
}

// The caption until the first reading, then summary and detail.
QWidget* MenuPanel::buildConnection() {
    auto* item = new QWidget(this);
    item->setObjectName("connection");
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The text is marked for translation in the model's header under this context, so it has to be
    // looked up under the same one; tr() would search under MenuPanel and find nothing.
    measuring_ = label(QCoreApplication::translate("kestrune::MenuPanelModel", MenuPanelModel::measuringText),
                       TextRole::caption, item);
    column->addWidget(measuring_);
    // The block and the caption above it share the place of one item: render shows one and hides
    // the other, depending on whether a reading exists.
    connectionBlock_ = new QWidget(item);
    auto* block = new QVBoxLayout(connectionBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    auto* summaryRow = new QHBoxLayout;
    connectionTitle_ = label(tr("Connection"), TextRole::body, connectionBlock_);
    summary_ = label(QString(), TextRole::body, connectionBlock_);
    // Replaces the font that label() has just set. Digits of equal width keep the summary from
    // shifting sideways as its numbers change.
    summary_->setFont(monospacedDigits(withWeight(roleFont(TextRole::body), FontWeight::semibold)));
    summaryRow->addWidget(connectionTitle_, 0, Qt::AlignVCenter);
    summaryRow->addStretch(1);
    summaryRow->addWidget(summary_, 0, Qt::AlignVCenter);
    block->addLayout(summaryRow);
    detail_ = elidedLabel(TextRole::caption, connectionBlock_);
    detail_->setObjectName("connectionDetail");
    block->addWidget(detail_);
    column->addWidget(connectionBlock_);
    return item;
}

// The only text here that wraps instead of being cut, so a long message makes the panel taller;
// render adjusts the height for it.
QLabel* MenuPanel::buildError() {
    error_ = label(QString(), TextRole::caption, this);
    error_->setObjectName("error");
    error_->setWordWrap(true);
    return error_;
}

QWidget* MenuPanel::buildDivider() {
    auto* line = new QFrame(this);
    line->setObjectName("divider");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* MenuPanel::buildOpenDashboard() {
    openDashboard_ = new QPushButton(tr("Open dashboard"), this);
    openDashboard_->setObjectName("openDashboard");
    connect(openDashboard_, &QPushButton::clicked, this, &MenuPanel::openDashboardRequested);
    return openDashboard_;
}

QPushButton* MenuPanel::buildSettings() {
    auto* settings = new QPushButton(tr("Settings\u2026"), this);
    settings->setObjectName("settings");
    // The visible text ends in an ellipsis character, which a screen reader has no need to speak.
    settings->setAccessibleName(tr("Settings"));
    connect(settings, &QPushButton::clicked, this, &MenuPanel::settingsRequested);
    return settings;
}

QPushButton* MenuPanel::buildUpdate() {
    update_ = new QPushButton(tr("Update from GitHub"), this);
    update_->setObjectName("update");
    connect(update_, &QPushButton::clicked, this, [this] {
        // Looked up again at the click: the script may have gone since the last redraw.
        if (auto script = UpdateLauncher::updateScript(sourceDir_)) emit updateRequested(qs(*script));
    });
    return update_;
}

QWidget* MenuPanel::buildMenuBarMode() {
    auto* item = new QWidget(this);
    item->setObjectName("menuBarMode");
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Menu bar"), item);
    row->addWidget(label);
    modePicker_ = new QComboBox(item);
    // Announced by what it sets, not by the choice it holds.
    label->setBuddy(modePicker_);
    modePicker_->setAccessibleName(tr("What the menu bar shows"));
    // Each entry carries the raw value of its mode as item data. Storing and finding a choice go
    // by that value, so neither depends on the translated title or on the position in the list.
    for (MenuBarMode mode : MenuBarModes::allCases) {
        modePicker_->addItem(
            QCoreApplication::translate("kestrune::MenuPanelModel", MenuPanelModel::modeTitle(mode)),
            QString(MenuBarModes::rawValue(mode)));
    }
    row->addWidget(modePicker_, 1);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // showMode can move the picker without writing the setting again.
    connect(modePicker_, &QComboBox::activated, this,
            [this](int index) { mode_->setValue(modePicker_->itemData(index).toString().toStdString()); });
    connect(mode_, &StoredSetting::changed, this, &MenuPanel::showMode);
    return item;
}

QCheckBox* MenuPanel::buildOpenAtLogin() {
    openAtLogin_ = new QCheckBox(tr("Open at login"), this);
    openAtLogin_->setObjectName("openAtLogin");
    // The box gets its state before the signal is connected. The other way round, a login item
    // that is already enabled would be enabled once more just by building the panel.
    launchAtLogin_ = loginItem_.isEnabled();
    openAtLogin_->setChecked(launchAtLogin_);
    connect(openAtLogin_, &QCheckBox::toggled, this, &MenuPanel::setLaunchAtLogin);
    return openAtLogin_;
}

QPushButton* MenuPanel::buildQuit() {
    auto* quit = new QPushButton(tr("Quit Kestrune"), this);
    quit->setObjectName("quit");
    // The tooltip and the shortcut below use the same standard key, so the hint names the keys
    // that work on this platform.
    quit->setToolTip(QKeySequence(QKeySequence::Quit).toString(QKeySequence::NativeText));
    connect(quit, &QPushButton::clicked, this, &MenuPanel::quitRequested);
    auto* shortcut = new QShortcut(QKeySequence::Quit, this);
    // The keys act only while the panel's window is the active one; they are not a global
    // shortcut.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &MenuPanel::quitRequested);
    return quit;
}

// Child widgets, the mode setting and the bridge are deleted by Qt through their parent. The
// store, the monitor and the login item are references and stay with their owners.
MenuPanel::~MenuPanel() = default;

// The script is looked up on each call, so the update button follows a script that appears or
// disappears. The values fill Inputs by position and must keep the order of its fields; two flags
// exchanged by mistake would still compile. Inputs holds references, some of them possibly to
// temporaries, which is fine because make copies what it needs before this statement ends.
MenuPanelModel MenuPanel::model() const {
    const bool updateAvailable = UpdateLauncher::updateScript(sourceDir_).has_value();
    return MenuPanelModel::make({store_.current(), store_.fans(), connection_.reading(),
                                 store_.errorMessage(), store_.chip(), store_.thermalState(), updateAvailable,
                                 unit_.current(), groupAsleep(store_.sensors(), SensorGroup::gpu),
                                 unit_.heat(), store_.nothingRead()});
}

void MenuPanel::refresh() {
    render(model());
}

void MenuPanel::showEvent(QShowEvent* event) {
    // A hidden panel skips redraws; catch up before it is seen.
    refresh();
    QWidget::showEvent(event);
}

void MenuPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colours set on the labels and drawn into the icons were computed from the old palette
    // and do not follow a new one by themselves.
    if (event->type() == QEvent::PaletteChange) restyle();
}

void MenuPanel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. At a width
    // of 290 the rectangle is cut to 289, which puts the right edge on column 289, the last one
    // inside the panel.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Adds or deletes rows at the end until there are exactly this many, and keeps the others with
// their widgets. When a panel with five readings and two fans loses a fan, it goes from 7 rows to
// 6: the last pair of labels is deleted and the rest only get new text.
void MenuPanel::buildRows(std::size_t count) {
    while (rowLabels_.size() > count) {
        // Deleting a widget also takes it out of the grid and out of its parent, so only the
        // vector entry is left to remove.
        delete rowLabels_.back().first;
        delete rowLabels_.back().second;
        rowLabels_.pop_back();
    }
    const QFont valueFont = monospacedDigits(withWeight(roleFont(TextRole::body), FontWeight::semibold));
    while (rowLabels_.size() < count) {
        // The size before the insertion serves as the grid row, so row n of the grid is always
        // entry n of the vector.
        const int row = static_cast<int>(rowLabels_.size());
        auto* name = elidedLabel(TextRole::body, readings_);
        auto* value = label(QString(), TextRole::body, readings_);
        value->setFont(valueFont);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A new row must be coloured here. Its stored colour starts empty, so render sees no
        // change for a value without a colour and would leave the label as it is, and restyle
        // waits for the next palette change.
        setTextColor(*name, secondaryText(palette()));
        setTextColor(*value, primaryText(palette()));
        grid_->addWidget(name, row, 0, Qt::AlignLeft);
        grid_->addWidget(value, row, 1, Qt::AlignRight);
        // Rows added while the panel is open show in this redraw, not the next one.
        name->show();
        value->show();
        rowLabels_.emplace_back(name, value);
    }
    // Keeps this vector as long as rowLabels_; render and restyle use one index for both.
    rowColors_.resize(count);  // new rows start in the default colour
}

// Works from the model alone and does not ask the store or the monitor, so a model made by hand
// can be drawn as well.
void MenuPanel::render(const MenuPanelModel& m) {
    ++renderCount_;
    chip_->setText(qs(m.chip));
    status_->setState(m.thermalState, m.nothingRead);

    // Must come before the loop, which indexes the label pairs up to the number of rows in the
    // model.
    buildRows(m.rows.size());
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        rowLabels_[i].first->setText(qs(m.rows[i].label));
        rowLabels_[i].second->setText(localizedNumbers(qs(m.rows[i].value)));
        std::optional<QColor> color;
        if (m.rows[i].color) color = toQColor(*m.rows[i].color);
        // Recolours only on a change, since most redraws bring new numbers in the same colour. The
        // colour compared and kept is the model's own, before it is adapted to the background.
        if (color != rowColors_[i]) {
            rowColors_[i] = color;
            setTextColor(*rowLabels_[i].second, readable(color));
        }
    }

    // Exactly one of the two is visible: the caption while there is no reading, the block as soon
    // as there is one.
    measuring_->setVisible(!m.connection);
    connectionBlock_->setVisible(m.connection.has_value());
    if (m.connection) {
        summary_->setText(qs(m.connection->summary));
        setTextColor(*summary_, readable(toQColor(m.connection->summaryColor)));
        detail_->setText(qs(m.connection->detail));
    }

    // The text is emptied when there is no error, so an old message does not linger in the hidden
    // label.
    error_->setText(m.error ? qs(*m.error) : QString());
    // Visibility is settled before the height is adjusted, because hidden items take no room in
    // the layout's size hint.
    showItems(m.items());
    // The height follows the content (fans, error text); the width stays fixed.
    if (isWindow() && isVisible()) adjustSize();
}

QColor MenuPanel::readable(const std::optional<QColor>& color) const {
    // The result depends on the current window colour, which is why rowColors_ holds the unadapted
    // colour: restyle can then adapt it afresh to a new theme instead of adapting an already
    // altered one.
    return color ? readableOn(*color, palette().color(QPalette::Window)) : primaryText(palette());
}

// Applies what is derived from the palette. It runs once at the end of construction and again at
// each palette change, and needs the labels and both buttons to exist.
void MenuPanel::restyle() {
    const QColor secondary = secondaryText(palette());
    for (QLabel* l : {chip_, measuring_, connectionTitle_, detail_}) setTextColor(*l, secondary);
    for (std::size_t i = 0; i < rowLabels_.size(); ++i) {
        setTextColor(*rowLabels_[i].first, secondary);
        // Uses the colour remembered from the last render, so a theme change needs no new model.
        setTextColor(*rowLabels_[i].second, readable(rowColors_[i]));
    }
    setTextColor(*error_, toQColor(Palette::hot));
    const QColor text = primaryText(palette());
    // The icons are drawn in a given colour, so they are made again rather than recoloured.
    openDashboard_->setIcon(Symbol::icon("rectangle.3.group", text));
    update_->setIcon(Symbol::icon("arrow.down.circle", text));
}

// Turns the stored text into a mode and back into its raw value before searching, so the search
// uses a value the picker was filled with, whatever the setting holds.
void MenuPanel::showMode() {
    const auto mode = MenuBarModes::fromStored(mode_->value());
    QSignalBlocker block(modePicker_);
    modePicker_->setCurrentIndex(modePicker_->findData(QString(MenuBarModes::rawValue(mode))));
}

// Takes the user's choice as done first, then corrects it if the login item refuses. The signal
// goes out at the end in both cases, after launchAtLogin_ has its final value, so a receiver can
// read it at once.
void MenuPanel::setLaunchAtLogin(bool on) {
    launchAtLogin_ = on;
    if (!loginItem_.setEnabled(on)) {
        // The request failed: show what is really registered, without a message.
        launchAtLogin_ = loginItem_.isEnabled();
        QSignalBlocker block(openAtLogin_);
        // Unblocked, this would emit toggled and call setLaunchAtLogin again from within itself,
        // as a new request.
        openAtLogin_->setChecked(launchAtLogin_);
    }
    emit launchAtLoginChanged();
}

void MenuPanel::readLaunchAtLogin() {
    launchAtLogin_ = loginItem_.isEnabled();
    // Reading the state is not a choice by the user: with the signal blocked, nothing is written
    // back and launchAtLoginChanged is not emitted.
    QSignalBlocker block(openAtLogin_);
    openAtLogin_->setChecked(launchAtLogin_);
}

void MenuPanel::showItems(const std::vector<PanelItem>& items) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // The array index is the value of the PanelItem, so an item missing from the list is
        // hidden. The order of the list plays no part here; the column's order was fixed at
        // construction.
        const bool shown = std::find(items.begin(), items.end(), static_cast<PanelItem>(i)) != items.end();
        items_[i]->setVisible(shown);  // returns at once when nothing changes
    }
}

// Walks the layout, so the result comes in the order seen on screen. It asks isHidden and not
// isVisible, because children of a panel that is not open yet are not visible, though they will be
// shown with it.
std::vector<QWidget*> MenuPanel::shownItems() const {
    std::vector<QWidget*> shown;
    auto* column = layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget* w = column->itemAt(i)->widget();
        if (w && !w->isHidden()) shown.push_back(w);
    }
    return shown;
}

}  // namespace kestrune
