#pragma once
// Numbers over time as CSV: a header row, then one row per time with ISO 8601 UTC times and one column
// per series; an absent value is an empty cell. Text cells are quoted as RFC 4180 says.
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
    std::vector<Row> rows;

    std::string text() const;
};

}  // namespace kestrune
