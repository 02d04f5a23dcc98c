#pragma once
// One hour of one series' minute statistics as the history file stores it: sixty slots of minimum,
// mean and maximum as 16-bit integers in the series' stored scale and an 8-bit sample count, little
// endian. A month of a 60-sensor machine then fits in about 20 MB, and a chart reads a month of one
// series as 720 small rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/history/history_record.h"

namespace kestrune {

class HourBlock {
public:
    static constexpr int slotBytes = 7;
    static constexpr std::size_t encodedSize = 60 * slotBytes;

    // An empty hour.
    HourBlock() = default;
    // None when `bytes` is not a block (wrong length); the file is then treated as damaged data, and
    // the block starts over.
    static std::optional<HourBlock> decode(std::string_view bytes, int scale);
    std::string encode(int scale) const;

    // Adds statistics to minute `minuteOfHour` (0...59); the counts add up, capped at 255 samples.
    void merge(int minuteOfHour, const MinuteStats& stats);
    const std::optional<MinuteStats>& minute(int minuteOfHour) const { return slots_[minuteOfHour]; }

private:
    std::array<std::optional<MinuteStats>, 60> slots_{};
};

long long hourOfMinute(long long minute);

}  // namespace kestrune
