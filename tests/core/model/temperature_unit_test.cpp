// Temperatures shown in the user's unit: the conversion, the texts every surface uses, and the stored
// setting read back.
#include "core/model/temperature_unit.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TemperatureUnit, ConvertsOnlyForDisplay) {
    struct Row {
        double celsius;
        double fahrenheit;
        const char* text;  // one decimal, as the panel and the lists show it
    };
    // Rounding comes after conversion: 105.96 becomes 222.728 and then 222.7. At -40 both scales
    // agree, so only the unit tells the texts apart.
    const Row rows[] = {
        {-40, -40, "-40.0 \u00B0F"},        {0, 32, "32.0 \u00B0F"},
        {36.6, 97.88, "97.9 \u00B0F"},      {100, 212, "212.0 \u00B0F"},
        {105.96, 222.728, "222.7 \u00B0F"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.celsius);
        // The conversion multiplies in floating point, hence the tolerance; Celsius below must
        // come back exactly as it went in.
        EXPECT_NEAR(inUnit(r.celsius, TemperatureUnit::fahrenheit), r.fahrenheit, 1e-9);
        EXPECT_EQ(inUnit(r.celsius, TemperatureUnit::celsius), r.celsius);
        EXPECT_EQ(temperatureText(r.celsius, TemperatureUnit::fahrenheit), r.text);
    }
    // Celsius is the text every surface had before units existed.
    EXPECT_EQ(temperatureText(61.26, TemperatureUnit::celsius), "61.3 \u00B0C");
    // A missing reading gives the bare placeholder, with no unit after it.
    EXPECT_EQ(temperatureText(std::nullopt, TemperatureUnit::fahrenheit), "--");
    EXPECT_EQ(temperatureNumber(std::nullopt, TemperatureUnit::celsius), "--");
    EXPECT_EQ(temperatureText(90, TemperatureUnit::fahrenheit, 0), "194 \u00B0F");
}

TEST(TemperatureUnit, WholeDegreesForTheTrayLabel) {
    // Rounding to 50 before converting would give 122.
    EXPECT_EQ(wholeDegrees(49.5, TemperatureUnit::fahrenheit), "121\u00B0");  // 121.1
    // A half goes up here; printf's own rounding to even would give 52.
    EXPECT_EQ(wholeDegrees(52.5, TemperatureUnit::celsius), "53\u00B0");
    EXPECT_EQ(wholeDegrees(-40, TemperatureUnit::fahrenheit), "-40\u00B0");
    EXPECT_EQ(wholeDegrees(std::nullopt, TemperatureUnit::fahrenheit), "--");
    // Too large for a whole number, so it reads like a missing value.
    EXPECT_EQ(wholeDegrees(1e300, TemperatureUnit::fahrenheit), "--");
}

TEST(TemperatureUnit, StoredValuesOtherThanTheTwoReadAsCelsius) {
    using namespace TemperatureUnits;
    EXPECT_EQ(fromStored(std::string("fahrenheit")), TemperatureUnit::fahrenheit);
    EXPECT_EQ(fromStored(std::string("celsius")), TemperatureUnit::celsius);
    // The match is exact, so a capital letter or a trailing space is enough to fall back to
    // Celsius.
    for (const char* corrupt : {"", "Fahrenheit", "F", "kelvin", "fahrenheit ", "1"})
        EXPECT_EQ(fromStored(std::string(corrupt)), TemperatureUnit::celsius) << corrupt;
    EXPECT_EQ(fromStored(std::nullopt), TemperatureUnit::celsius);
    // What rawValue gives for storing must be what fromStored recognises.
    EXPECT_EQ(fromStored(std::string(rawValue(TemperatureUnit::fahrenheit))), TemperatureUnit::fahrenheit);
}

}  // namespace
}  // namespace kestrune
