#include "core/export/csv_table.h"

#include <cmath>
#include <cstdio>

#include "core/export/machine_report.h"

namespace kestrune {

namespace {

std::string cell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string CsvTable::text() const {
    std::string out = "time";
    for (const auto& c : columns) out += "," + cell(c);
    out += "\r\n";
    char buf[32];
    for (const Row& row : rows) {
        out += isoTime(row.time);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out += ',';
            if (i < row.values.size() && row.values[i] && std::isfinite(*row.values[i])) {
                std::snprintf(buf, sizeof buf, "%.10g", *row.values[i]);
                out += buf;
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kestrune
