#pragma once
// Numbers over time as CSV: a header row, then one row per time with ISO 8601 UTC times and one column
// per series; an absent value is an empty cell. Text cells are quoted as RFC 4180 says. A value is
// written at the precision the window shows it with, in the same form in every locale ("41.2", "48").
#include <optional>
#include <string>
#include <vector>

#include "core/ports/clock.h"

namespace kestrune {

struct CsvTable {
    struct Row {
        Date time;
        std::vector<std::optional<double>> values;  // one per column
    };
    std::vector<std::string> columns;  // without the leading "time"
    static constexpr int defaultDecimals = 1;
    std::vector<Row> rows;
    // How many decimals each column keeps; a column without an entry keeps `defaultDecimals` (degrees and
    // watts are shown with one), a speed in rpm none.
    std::vector<int> decimals{};

    std::string text() const;
};

}  // namespace kestrune
