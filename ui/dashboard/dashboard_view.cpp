/*
 * Builds the dashboard's scrolling page once, then keeps it current by changing texts and
 * visibility instead of rebuilding widgets. Changes in the sensor store, the connection monitor,
 * the temperature unit and the slow-connection limit lead to changed(), which calls refresh()
 * while the window can be seen and otherwise sets stale_. Showing or restoring the window then
 * catches up with a single refresh, however many changes were missed. The order of blocks_ decides
 * both the layout and the reading order, and refresh() decides which blocks are shown.
 */
#include "ui/dashboard/dashboard_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/alerts/alert.h"
#include "core/connection/connection_monitor.h"
#include "core/history/history_recorder.h"
#include "core/ports/system_info.h"
#include "core/sampling/sensor_store.h"
#include "platform/ui/change_bridge.h"
#include "platform/ui/colors.h"
#include "platform/ui/short_time.h"
#include "platform/ui/symbol_view.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "ui/dashboard/card.h"
#include "ui/dashboard/dashboard_model.h"
#include "ui/dashboard/history_chart.h"
#include "ui/dashboard/history_panel.h"
#include "ui/dashboard/outage_list.h"
#include "ui/dashboard/schematic_view.h"
#include "ui/dashboard/sensors_section.h"
#include "ui/dashboard/tone_label.h"
#include "ui/menubar/status_dot_widget.h"

namespace kestrune {

namespace {

// The model's fixed texts, marked for translation where they are defined.
QString translated(const char* source) {
    // The context has to equal the one in the model's QT_TRANSLATE_NOOP marks, or the lookup finds
    // nothing and the English source text is shown.
    return QCoreApplication::translate("kestrune::DashboardModel", source);
}

}  // namespace

// The error text, full width and wrapped, on a faint hot tint with rounded corners.
class DashboardView::Banner : public ToneLabel {
public:
    explicit Banner(QWidget* parent) : ToneLabel({}, roleFont(TextRole::body), TextTone::primary, parent) {
        setWordWrap(true);
        setContentsMargins(10, 10, 10, 10);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before the label's own paintEvent runs, because Qt
            // allows only one active painter on a widget at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(faded(toQColor(Palette::hot), 0.12));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        ToneLabel::paintEvent(event);
    }
};

DashboardView::DashboardView(SensorStore& store, ConnectionMonitor& connection, SystemInfo& systemInfo,
                             ViewContext& views, HistoryAccess history, QWidget* parent)
    : QScrollArea(parent),
      store_(store),
      settings_(views.settings),
      connection_(connection),
      machineName_(systemInfo.machineName()),
      history_(history) {
    // The page takes the viewport's width and there is no horizontal scroll bar, so long texts in
    // the blocks have to wrap or elide.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);

    header_ = buildHeader();
    banner_ = new Banner(page);
    connectionCard_ = buildConnectionCard();
    const Chassis chassis = systemInfo.chassis();
    // The kind of drawing is chosen once here; refresh() only updates what the drawing shows.
    schematic_ = new SchematicView(
        store_, views.unit,
        chassis.drawnAsDesktop() ? SchematicView::Drawing::desktop : SchematicView::Drawing::laptop);
    // The drawing says which kind of machine it shows where the firmware names it ("Tower").
    if (chassis.drawnAsDesktop() && !chassis.name.empty())
        schematic_->canvas()->setToolTip(
            QString::fromStdString(chassis.name + ", as the firmware names this machine"));
    schematicCard_ = new Card(schematic_, page);
    // Created without a parent because its place depends on the history reader: inside the panel
    // when there is one, directly in the card otherwise. refresh() makes the same choice through
    // historyPanel_.
    chart_ = new HistoryChart(store_, views.unit, nullptr, &views.settings);
    if (history_.reader) {
        historyPanel_ = new HistoryPanel(store_, chart_, *history_.reader, views.unit);
        chartCard_ = new Card(historyPanel_, page);
    } else {
        chartCard_ = new Card(chart_, page);
    }
    sensors_ = new SensorsSection(store_, views.unit, page, &views.settings);
    connect(sensors_, &SensorsSection::showInMenuBarRequested, this, &DashboardView::showInMenuBarRequested);
    powerCard_ = buildPowerCard();
    // Only a starting text; refresh() picks the wording that fits the names of the sensors listed.
    footnote_ = new ToneLabel(translated(DashboardModel::footnote), roleFont(TextRole::footnote),
                              TextTone::secondary, page);
    footnote_->setWordWrap(true);
    historyNotice_ = new ToneLabel({}, roleFont(TextRole::footnote), TextTone::secondary, page);
    // The notice carries the history file's own error, which may be a long path.
    historyNotice_->setEliding(true);
    historyNotice_->hide();
    settingsNotice_ = new ToneLabel({}, roleFont(TextRole::footnote), TextTone::secondary, page);
    settingsNotice_->setWordWrap(true);
    settingsNotice_->setObjectName("settingsNotice");
    // An empty reason means saving works, so the same handler both shows and hides the notice.
    auto showFailure = [this](const QString& why) {
        settingsNotice_->setTextIfChanged(noticeForSaveFailure(why));
        settingsNotice_->setVisible(!why.isEmpty());
    };
    // A failure that happened before this view existed sends no further signal, so the current
    // state is asked for once.
    showFailure(views.settings.saveFailure());
    connect(&views.settings, &SettingHub::saveFailed, this, showFailure);

    // Top to bottom as shown on the page. The layout loop, the raise loop and visibleBlocks() all
    // follow this list, so a new block has to be added here to be laid out.
    blocks_ = {header_,  banner_,    connectionCard_, schematicCard_, chartCard_,
               sensors_, powerCard_, footnote_,       historyNotice_, settingsNotice_};
    // Hidden blocks take no space and add no spacing in a box layout. The schematic and the chart share
    // a box of their own, which lays them side by side where the window is wide (see resizeEvent): the
    // data comes first, not a drawing the width of the window.
    dataRow_ = new QBoxLayout(QBoxLayout::TopToBottom);
    dataRow_->setSpacing(spacing);
    // The chart has the stretch, so side by side it takes the width that the schematic leaves.
    dataRow_->addWidget(schematicCard_, 0, Qt::AlignTop | Qt::AlignHCenter);
    dataRow_->addWidget(chartCard_, 1, Qt::AlignTop);
    schematicCard_->setMaximumWidth(schematicMaxWidth);
    // The drawing's limit is the card's less the padding on both sides, 2 * 14 = 28 pixels.
    schematic_->canvas()->setMaximumWidth(schematicMaxWidth - 2 * Card::padding);
    for (QWidget* block : blocks_) {
        // The shared box enters the column at the schematic's position, and both of its cards are
        // left out of the column itself; adding them again would move them out of the box.
        if (block == schematicCard_) column->addLayout(dataRow_);
        if (block != schematicCard_ && block != chartCard_) column->addWidget(block);
    }
    // Screen readers follow the order of the page's children, which is the order the blocks were made
    // in; raising each in turn makes it the column's order, top to bottom.
    for (QWidget* block : blocks_) block->raise();
    column->addStretch(1);
    // The scroll area takes ownership of the page, and with it of the blocks laid out on it.
    setWidget(page);

    addShortcuts();
    auto* bridge = new ChangeBridge(this);
    bridge->watch(store_);
    bridge->watch(connection_);
    connect(bridge, &ChangeBridge::changed, this, &DashboardView::changed);
    connect(&views.unit, &DisplayUnit::changed, this, &DashboardView::changed);
    // Other keys are ignored here, since this is the one setting refresh() reads itself.
    connect(&settings_, &SettingHub::written, this, [this](const std::string& key) {
        if (key == AlertOptions::slowAboveKey) changed();
    });
    // Called directly because changed() would only mark the view stale while it is not yet
    // visible, leaving the labels empty and the optional blocks unsorted.
    refresh();
}

DashboardView::~DashboardView() = default;

// Creates the title, the status dot and the settings button. The title starts empty and gets its
// text from refresh(), as the labels in the two card builders below do.
QWidget* DashboardView::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = new ToneLabel({}, withWeight(roleFont(TextRole::title2), FontWeight::semibold),
                           TextTone::primary, header);
    // In a narrow window the title is shortened, leaving room for the dot and the button.
    title_->setEliding(true);
    statusDot_ = new StatusDotWidget(store_.thermalState(), header);
    // With a tray the settings were reached only through the tray's menu, which a keyboard cannot open.
    auto* settings = new QToolButton(header);
    settings->setText(tr("Settings…"));
    settings->setToolTip(tr("Settings (%1)").arg(settingsKey().toString(QKeySequence::NativeText)));
    settings->setAutoRaise(true);
    settings->setFocusPolicy(Qt::StrongFocus);
    connect(settings, &QToolButton::clicked, this, &DashboardView::settingsRequested);
    settingsButton_ = settings;
    row->addWidget(title_, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(statusDot_, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(settings, 0, Qt::AlignVCenter);
    return header;
}

QKeySequence DashboardView::settingsKey() {
    // The platform's own Preferences key where it has one; Ctrl+, where it has none (most Linux desktops).
    const QKeySequence preferences(QKeySequence::Preferences);
    return preferences.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : preferences;
}

void DashboardView::addShortcuts() {
    auto add = [this](const QKeySequence& key, auto action) {
        auto* shortcut = new QShortcut(key, this);
        // The key works wherever the focus is inside the window, not just within this view.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(settingsKey(), [this] { emit settingsRequested(); });
    // A second binding of the same key would make both ambiguous, and neither would fire.
    if (settingsKey() != QKeySequence(Qt::CTRL | Qt::Key_Comma))
        add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { emit settingsRequested(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { emit quitRequested(); });
    // Closing only hides the window (the program lives on in the tray).
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        add(key, [this] { window()->close(); });
}

// Builds a row of symbol, summary, detail and time of check, with the list of outages below it
// when a history can be read. Without a reader no list is made, which is why refresh() tests
// outages_ before using it.
Card* DashboardView::buildConnectionCard() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // A nested row takes the column's spacing of 0, which ran "Good 100" into "16 ms".
    row->setSpacing(connectionGap);
    column->addLayout(row);
    if (history_.reader) {
        outages_ = new OutageList(content);
        column->addWidget(outages_);
    }
    // The symbol is a placeholder until the first reading; the card stays hidden up to then.
    linkSymbol_ = new SymbolView("wifi", 16, content);
    summary_ = new ToneLabel({}, withWeight(roleFont(TextRole::body), FontWeight::semibold),
                             TextTone::primary, content);
    detail_ = new ToneLabel({}, roleFont(TextRole::body), TextTone::secondary, content);
    detail_->setEliding(true);
    checked_ = new ToneLabel({}, roleFont(TextRole::caption), TextTone::secondary, content);
    row->addWidget(linkSymbol_, 0, Qt::AlignVCenter);
    row->addWidget(summary_, 0, Qt::AlignBaseline);
    row->addWidget(detail_, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(checked_, 0, Qt::AlignBaseline);
    return new Card(content);
}

Card* DashboardView::buildPowerCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ToneLabel(translated(DashboardModel::powerTitle), roleFont(TextRole::body),
                                 TextTone::primary, content),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    // Digits of equal width keep the number from shifting sideways as the reading changes.
    power_ = new ToneLabel({}, monospacedDigits(withWeight(roleFont(TextRole::body), FontWeight::semibold)),
                           TextTone::primary, content);
    row->addWidget(power_, 0, Qt::AlignVCenter);
    return new Card(content);
}

// Switches the schematic and chart between stacked and side by side when the view's width crosses
// sideBySideWidth.
void DashboardView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const bool beside = width() >= sideBySideWidth;
    const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // A resize on the same side of the limit changes nothing. The constructor starts with
    // TopToBottom and a centred schematic, so the alignment already fits the direction when this
    // returns early.
    if (dataRow_->direction() == direction) return;
    dataRow_->setDirection(direction);
    // Beside the chart the schematic keeps to the left; above it, to the middle.
    dataRow_->setAlignment(schematicCard_, Qt::AlignTop | (beside ? Qt::AlignLeft : Qt::AlignHCenter));
}

bool DashboardView::drawing() const {
    // Qt still counts a widget in a minimised window as visible, so that state is tested
    // separately.
    return isVisible() && !window()->isMinimized();
}

void DashboardView::changed() {
    if (drawing())
        refresh();
    else
        stale_ = true;  // brought up to date when it is shown again
}

// Catches up on missed changes and makes sure the right top-level window is watched. The window is
// looked up at each show because the view may have been placed in another one since; the filter is
// then moved from the old window to the new.
void DashboardView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (windowWatched_ != window()) {
        if (windowWatched_) windowWatched_->removeEventFilter(this);
        windowWatched_ = window();
        // When the view is itself the top-level window, no filter is installed.
        if (windowWatched_ != this) windowWatched_->installEventFilter(this);
    }
    if (stale_) refresh();
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    // Coming back from minimised is not a show event for the widgets inside the window.
    if (watched == windowWatched_ && event->type() == QEvent::WindowStateChange && stale_ && drawing())
        refresh();
    // The event is only observed, so it is passed on and still reaches the window.
    return QScrollArea::eventFilter(watched, event);
}

// Brings every block up to date from the store, the connection monitor, the settings and the
// history. It reads the current state rather than a description of what changed, so one call
// covers any number of missed changes.
void DashboardView::refresh() {
    stale_ = false;
    ++refreshCount_;
    auto model =
        DashboardModel::make(machineName_, store_.chip(), store_.errorMessage(), store_.systemPower());
    title_->setTextIfChanged(QString::fromStdString(model.title));
    // With nothing read, the banner says why; a drawing, a chart and a list of nothing would not.
    const bool nothingRead = store_.nothingRead();
    statusDot_->setState(store_.thermalState(), nothingRead);

    // A hidden banner keeps its old text; it is replaced before the next error is seen, as both
    // happen in this call.
    banner_->setVisible(model.errorBanner.has_value());
    if (model.errorBanner) banner_->setTextIfChanged(QString::fromStdString(*model.errorBanner));

    const auto& reading = connection_.reading();
    // Read afresh on each refresh, so a new limit shows in the summary without waiting for the
    // next connection reading.
    const std::optional<int> slowAbove =
        AlertOptions::slowAboveFromStored(settings_.defaults().string(AlertOptions::slowAboveKey));
    // Before the first reading there is no model, and the whole card is hidden instead of showing
    // empty labels.
    connectionModel_ = reading ? std::optional(ConnectionCard::make(*reading, slowAbove)) : std::nullopt;
    connectionCard_->setVisible(connectionModel_.has_value());
    if (connectionModel_) {
        QColor color = toQColor(connectionModel_->color);
        linkSymbol_->setSymbol(connectionModel_->symbol);
        linkSymbol_->setColor(color);
        summary_->setTextIfChanged(QString::fromStdString(connectionModel_->summary));
        summary_->setColor(color);
        detail_->setTextIfChanged(QString::fromStdString(connectionModel_->detail));
        checked_->setTextIfChanged(tr("Checked %1").arg(shortTime(connectionModel_->checked)));
        // The file is read again only when a new reading has come in.
        if (outages_ && reading->date != outagesRead_) {
            outagesRead_ = reading->date;
            outages_->refresh(*history_.reader, reading->date);
        }
    }

    // The casts give the list a single element type, which the differing widget classes would not
    // allow. The connection and power cards are not in it, as each depends on its own reading.
    for (QWidget* block : {static_cast<QWidget*>(schematicCard_), static_cast<QWidget*>(chartCard_),
                           static_cast<QWidget*>(sensors_), static_cast<QWidget*>(footnote_)})
        block->setVisible(!nothingRead);
    // These are refreshed even while hidden, so their content is current when the blocks reappear.
    schematic_->refresh();
    if (historyPanel_)
        historyPanel_->refresh();
    else
        chart_->refresh();
    sensors_->refresh();

    powerCard_->setVisible(model.power.has_value());
    if (model.power) power_->setSteadyText(localizedNumbers(QString::fromStdString(*model.power)));

    std::size_t driverNamed = 0;
    // A sensor that carries its own name counts as named by a driver and the rest as named by the
    // catalogue: of 12 sensors with 5 named, the counts are 5 and 7, which selects the mixed
    // footnote.
    for (const Sensor& sensor : store_.sensors()) driverNamed += sensor.name.empty() ? 0 : 1;
    footnote_->setTextIfChanged(
        translated(DashboardModel::footnoteFor(driverNamed, store_.sensors().size() - driverNamed)));
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive until the function ends. Without a recorder the notice is hidden.
    const auto& notice = history_.recorder ? history_.recorder->notice() : std::nullopt;
    historyNotice_->setVisible(notice.has_value());
    if (notice) historyNotice_->setTextIfChanged(QString::fromStdString(*notice));
}

std::vector<QWidget*> DashboardView::visibleBlocks() const {
    std::vector<QWidget*> shown;
    for (QWidget* block : blocks_)
        if (!block->isHidden()) shown.push_back(block);
    return shown;
}

QLabel* DashboardView::errorBanner() const {
    // The conversion to QLabel needs the full definition of Banner, which is in this source file.
    return banner_;
}
// An empty reason gives an empty text rather than a sentence with empty brackets.
QString DashboardView::noticeForSaveFailure(const QString& why) {
    return why.isEmpty() ? QString()
                         : tr("Settings are not saved (%1); changes last until Kestrune quits.").arg(why);
}

QLabel* DashboardView::settingsNotice() const {
    return settingsNotice_;
}

QLabel* DashboardView::historyNotice() const {
    return historyNotice_;
}
QWidget* DashboardView::footnote() const {
    return footnote_;
}
QString DashboardView::title() const {
    return title_->text();
}
// The label keeps its last text when the connection card is hidden, so text here does not mean
// that the card is showing.
QString DashboardView::checkedText() const {
    return checked_->text();
}
// As with the time of check, the last value remains after the power card has been hidden.
QString DashboardView::powerText() const {
    return power_->text();
}

}  // namespace kestrune
