#include "core/export/csv_table.h"

#include <charconv>
#include <cmath>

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
                // The mean of a minute is no more exact than the readings it was made of. to_chars
                // writes the shortest form and never a locale's decimal comma (the window's locale is
                // the C library's too).
                const double scale = std::pow(10.0, i < decimals.size() ? decimals[i] : defaultDecimals);
                double value = std::round(*row.values[i] * scale) / scale;
                if (value == 0) value = 0;  // no "-0"
                const auto written = std::to_chars(buf, buf + sizeof buf, value);
                out.append(buf, written.ptr);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kestrune
