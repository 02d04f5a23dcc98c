// Core composes its texts through a Wording: English for data out, the user's language for a window.
// A small dictionary stands in for a translation, so each test shows which pieces are reworded.
#include "core/model/wording.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/connection/connection_reading.h"
#include "core/model/heat_scale.h"
#include "core/model/sample_errors.h"
#include "core/model/sensor.h"
#include "core/smc/fan.h"
#include "core/smc/smc_error.h"

namespace kestrune {
namespace {

// Looks each source text up by its exact characters and hands back the source itself when there is
// no entry, so an untranslated piece such as "CPU" shows in English instead of vanishing.
class Dictionary : public Wording {
public:
    explicit Dictionary(std::map<std::string, std::string> words) : words_(std::move(words)) {}
    std::string operator()(const char* source) const override {
        const auto it = words_.find(source);
        return it == words_.end() ? source : it->second;
    }

private:
    std::map<std::string, std::string> words_;
};

// The keys must equal the English patterns character for character, markers included; a pattern
// reworded in core but not here would fall back to English and fail the tests below.
const Dictionary german({
    {"%1 sensor", "%1-Sensor"},
    {"Memory", "Arbeitsspeicher"},
    {"CPU die hotspot", "CPU-Die-Hotspot"},
    {"Fan %1", "Lüfter %1"},
    {"Wired", "Kabel"},
    {"Good", "Gut"},
    {"%1, Offline", "%1, offline"},
    {"%1, %2 %3", "%1, %2 %3"},
    {"jitter %1", "Jitter %1"},
    {"loss %1", "Verlust %1"},
    {"No reply from the test server", "Keine Antwort vom Testserver"},
    {"Sensor access failed: %1", "Sensorzugriff fehlgeschlagen: %1"},
    {"AppleSMC service not found", "AppleSMC-Dienst nicht gefunden"},
    {"Could not open AppleSMC (error %1)", "AppleSMC konnte nicht geöffnet werden (Fehler %1)"},
    {"%1 stopped answering", "Keine Antwort mehr von %1"},
    {"Connected, but no temperature sensors were found", "Verbunden, aber keine Temperatursensoren gefunden"},
    {"From %1 to %2", "Von %1 bis %2"},
});

TEST(Wording, FilledReplacesEachMarkerOnceInOnePass) {
    EXPECT_EQ(filled("%1, %2 %3", {"Wi-Fi", "Good", "82"}), "Wi-Fi, Good 82");
    // Markers go by number, not by position, so a translation may reorder its arguments.
    EXPECT_EQ(filled("%2 before %1", {"a", "b"}), "b before a");
    // An argument that holds a marker is not filled in again; a marker without an argument stays.
    EXPECT_EQ(filled("%1 and %2", {"%2", "x"}), "%2 and x");
    // The percent sign after the first marker is followed by no digit and is kept as text, as is
    // the one ending "100%".
    EXPECT_EQ(filled("%1% of %3", {"40"}), "40% of %3");
    EXPECT_EQ(filled("100%", {"x"}), "100%");
}

TEST(Wording, EnglishIsTheSourceAndAnotherWordingRewordsEachPiece) {
    const Sensor cpu{"Tp01", 50};
    const Sensor memory{"Tm02", 40};
    const Sensor hotspot{"TCMz", 60};
    const Sensor named{"hwmon/temp1", 45, "Core 0"};
    EXPECT_EQ(cpu.label(), "CPU sensor");
    EXPECT_EQ(cpu.label(german), "CPU-Sensor");
    // Two lookups make this label: the group's title becomes "Arbeitsspeicher", then fills the
    // reworded "%1 sensor". The hotspot's label below is one whole entry instead.
    EXPECT_EQ(memory.label(german), "Arbeitsspeicher-Sensor");
    EXPECT_EQ(hotspot.label(german), "CPU-Die-Hotspot");
    EXPECT_EQ(named.label(german), "Core 0");  // a driver's name is the driver's
    EXPECT_EQ(SensorGroup(SensorGroup::memory).title(german), "Arbeitsspeicher");
    // Fan ids count from zero and labels from one, so id 1 is shown as 2.
    EXPECT_EQ((Fan{.id = 1}).label(german), "Lüfter 2");

    // All five probes answered, hence the loss of 0%. Their mean and their median are both 190, so
    // the detail text does not tell which of the two is used.
    const ConnectionReading good{"Wired", ProbeStats::from({200, 180, 190, 185, 195}), Date{0}};
    EXPECT_EQ(good.summary(), "Wired, Good 82");
    EXPECT_EQ(good.summary(german), "Kabel, Gut 82");
    EXPECT_EQ(good.detail(german), "190 ms, Jitter 8 ms, Verlust 0%");
    // The only probe went unanswered, so the summary drops quality and score for the offline
    // pattern, and the detail becomes a sentence in place of figures.
    const ConnectionReading none{"Wired", ProbeStats::from({std::nullopt}), Date{0}};
    EXPECT_EQ(none.summary(german), "Kabel, offline");
    EXPECT_EQ(none.detail(german), "Keine Antwort vom Testserver");

    // Warm is under hot here, so only the range can refuse: 10 lies below the lowest threshold.
    EXPECT_EQ(HeatScale::refusal(10, 20, TemperatureUnit::celsius, german),
              "Von " + temperatureText(HeatScale::lowest, TemperatureUnit::celsius, 0) + " bis " +
                  temperatureText(HeatScale::highest, TemperatureUnit::celsius, 0));
}

TEST(Wording, ARememberingWordingAsksItsInnerOnceForEachText) {
    struct Counting : Wording {
        // Mutable because the call operator is const, yet has to count.
        mutable int asked = 0;
        std::string operator()(const char* source) const override {
            ++asked;
            return german(source);
        }
    } counting;
    // The count is read from the original object at the end, so the remembering wording must ask
    // that object and not a copy of it.
    const RememberingWording words(counting);
    const Sensor cpu{"Tp01", 50}, other{"Tp05", 51};
    EXPECT_EQ(cpu.label(words), "CPU-Sensor");
    EXPECT_EQ(other.label(words), "CPU-Sensor");
    EXPECT_EQ(words("Memory"), "Arbeitsspeicher");
    // The first label asks for two texts, the second finds both remembered, and "Memory" adds the
    // third.
    EXPECT_EQ(counting.asked, 3);  // "%1 sensor", "CPU", "Memory"
}

// The error arrives as finished English text, so worded has to recognise the pattern, recover its
// argument and fill the translated pattern with it. The argument may itself be a known text:
// "AppleSMC service not found" is reworded before it goes into the outer sentence. Sensor names
// such as "Core 0, Core 1" pass through unchanged.
TEST(Wording, ASamplesErrorIsRewordedByThePatternsThatMadeIt) {
    struct Case {
        std::string english;
        const char* worded;
    };
    const Case cases[] = {
        {SampleErrors::accessFailed(SMCError::notFound().description()),
         "Sensorzugriff fehlgeschlagen: AppleSMC-Dienst nicht gefunden"},
        {SampleErrors::accessFailed(
             SMCError::openFailed(static_cast<std::int32_t>(0xe00002c1)).description()),
         "Sensorzugriff fehlgeschlagen: AppleSMC konnte nicht geöffnet werden (Fehler 0xe00002c1)"},
        {SampleErrors::stoppedAnswering("Core 0, Core 1"), "Keine Antwort mehr von Core 0, Core 1"},
        {SampleErrors::noTemperatureSensors, "Verbunden, aber keine Temperatursensoren gefunden"},
        // An error no pattern made, and a pattern's look-alike, stay as they are.
        {"disk on fire", "disk on fire"},
        {"Sensor access failed", "Sensor access failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(SampleErrors::worded(c.english, german), c.worded);
        // Taking a text apart and rebuilding it in English must give back the same characters,
        // whether or not a pattern matched.
        EXPECT_EQ(SampleErrors::worded(c.english, Wording::english()), c.english);
    }
    // Data out's English is unchanged by the patterns.
    EXPECT_EQ(SampleErrors::accessFailed(SMCError::notFound().description()),
              "Sensor access failed: AppleSMC service not found");
}

}  // namespace
}  // namespace kestrune
