#pragma once
// The whole content of the dashboard window: one scrolling column with the header, the error banner,
// the connection card, the schematic, the history chart, the sensors, the power card and the footnote.
// It keeps nothing of its own; every value comes from the store and the monitor, and it redraws once
// per published change, and not at all while its window is hidden.
#include <QKeySequence>
#include <QScrollArea>
#include <string>
#include <vector>

#include "ui/dashboard/connection_card.h"
#include "ui/dashboard/history_access.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace kestrune {

class Card;
class ConnectionMonitor;
class HistoryChart;
class HistoryPanel;
class OutageList;
class SchematicView;
class SensorStore;
class SensorsSection;
class StatusDotWidget;
class SymbolView;
class SystemInfo;
struct ViewContext;
class SettingHub;
class ToneLabel;

class DashboardView : public QScrollArea {
    Q_OBJECT
public:
    // All four must outlive the view. The machine's name is asked once, here. With a history reader
    // the chart gains its range picker and export, and the connection card its outages.
    DashboardView(SensorStore& store, ConnectionMonitor& connection, SystemInfo& systemInfo,
                  ViewContext& views, HistoryAccess history = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    // Reads the store and the monitor again and updates every block.
    void refresh();
    // How many times the view has been brought up to date, for tests of the redraw rules.
    int refreshCount() const { return refreshCount_; }

    // The column's blocks that currently take space, top to bottom.
    std::vector<QWidget*> visibleBlocks() const;
    QWidget* header() const { return header_; }
    QLabel* errorBanner() const;
    Card* connectionCard() const { return connectionCard_; }
    Card* schematicCard() const { return schematicCard_; }
    Card* chartCard() const { return chartCard_; }
    SensorsSection* sensorsSection() const { return sensors_; }
    Card* powerCard() const { return powerCard_; }
    QWidget* footnote() const;
    SchematicView* schematicView() const { return schematic_; }
    HistoryChart* historyChart() const { return chart_; }
    // Present only with a history reader.
    HistoryPanel* historyPanel() const { return historyPanel_; }
    OutageList* outageList() const { return outages_; }
    // The one line about the history file under the footnote, when there is something to say.
    QLabel* historyNotice() const;
    // The line saying the settings could not be saved, once a write has failed.
    QLabel* settingsNotice() const;
    static QString noticeForSaveFailure(const QString& why);
    QString title() const;
    // The connection card's contents as last shown, when the card is present.
    const std::optional<ConnectionCard>& connection() const { return connectionModel_; }
    QString checkedText() const;
    QString powerText() const;

    static constexpr int spacing = 14;
    // The schematic says all it has at this width; wider, it would only push the data below the fold.
    static constexpr int schematicMaxWidth = 640;
    // From this width of the window the chart stands beside the schematic instead of below it.
    static constexpr int sideBySideWidth = 1180;
    static constexpr int margin = 20;
    // Between the connection card's symbol, summary, detail and check time.
    static constexpr int connectionGap = 8;

    // The key that opens the settings window: Ctrl+, unless the platform has its own.
    static QKeySequence settingsKey();
    // The header's button that opens the settings window (also Ctrl+,).
    QAbstractButton* settingsButton() const { return settingsButton_; }

signals:
    // A sensor's context menu asked for it in the tray label; the application stores the choice.
    void showInMenuBarRequested(const std::string& key);
    // The Settings button or Ctrl+, ; Ctrl+Q. Escape and Ctrl+W close the window themselves.
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Banner;
    void changed();
    bool drawing() const;
    QWidget* buildHeader();
    void addShortcuts();
    Card* buildConnectionCard();
    Card* buildPowerCard();

    SensorStore& store_;
    SettingHub& settings_;  // the slow connection's limit, which the verdict line shows
    ConnectionMonitor& connection_;
    const std::string machineName_;
    bool stale_ = true;
    int refreshCount_ = 0;
    QWidget* windowWatched_ = nullptr;

    QWidget* header_;
    ToneLabel* title_;
    StatusDotWidget* statusDot_;
    QAbstractButton* settingsButton_;
    Banner* banner_;
    Card* connectionCard_;
    SymbolView* linkSymbol_;
    ToneLabel* summary_;
    ToneLabel* detail_;
    ToneLabel* checked_;
    std::optional<ConnectionCard> connectionModel_;
    Card* schematicCard_;
    SchematicView* schematic_;
    Card* chartCard_;
    HistoryChart* chart_;
    HistoryAccess history_;
    HistoryPanel* historyPanel_ = nullptr;
    OutageList* outages_ = nullptr;
    Date outagesRead_ = Date::distantPast();  // the reading they were last read for
    ToneLabel* historyNotice_;
    ToneLabel* settingsNotice_;
    SensorsSection* sensors_;
    Card* powerCard_;
    ToneLabel* power_;
    ToneLabel* footnote_;
    std::vector<QWidget*> blocks_;  // in column order
    QBoxLayout* dataRow_;           // the schematic and the chart
};

}  // namespace kestrune
