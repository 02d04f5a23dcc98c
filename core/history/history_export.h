#pragma once
// The stored summaries as a table for export: full resolution within the last 24 hours, minute means
// beyond (the only resolution kept there).
#include <chrono>
#include <optional>
#include <string>

#include "core/export/csv_table.h"
#include "core/ports/history_database.h"

namespace kestrune {

namespace HistoryExport {

// "24h", "7d", "30d", or any whole number of hours ("36h") or days up to 30 days; none otherwise.
std::optional<std::chrono::seconds> parseSince(const std::string& text);

// Columns: the five temperature summaries in Celsius, system power in watts and each fan's speed,
// named "cpu_celsius", ..., "system_power_watts", "fan0_rpm". Rows dated in (now - since, now].
CsvTable summaries(HistoryDatabase& database, Date now, std::chrono::seconds since);

}  // namespace HistoryExport

}  // namespace kestrune
