#pragma once
// The connection card's outage lines: "Last outage: ..." and the offline periods of the last 7 days,
// newest first. `OutageListModel` says what is shown (pure); `OutageList` draws it, formatting times in
// the user's locale.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/history/outages.h"

class QVBoxLayout;

namespace kestrune {

class HistoryDatabase;
class ToneLabel;

struct OutageListModel {
    static constexpr double window = 7 * 24 * 3600.0;
    static constexpr std::size_t listLimit = 8;  // the card stays small; the newest are listed

    std::vector<Outage> outages;  // newest first, within the window
    std::size_t total = 0;        // how many the window holds

    static OutageListModel make(const std::vector<ConnectionReading>& readings, Date now);
    // "Wi-Fi", "no link" for a time without any network.
    static std::string linkText(const std::string& link);
};

class OutageList : public QWidget {
    Q_OBJECT
public:
    explicit OutageList(QWidget* parent = nullptr);
    // Reads the last 7 days of readings again.
    void refresh(HistoryDatabase& reader, Date now);

    QString lastOutageText() const;
    QStringList lines() const;

private:
    ToneLabel* last_;
    QVBoxLayout* list_;
    std::vector<ToneLabel*> rows_;
};

}  // namespace kestrune
