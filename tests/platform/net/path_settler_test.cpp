// When a path read from the kernel is handed over, as one table of event sequences on a steady clock of
// the test's own: the socket-free rule under the netlink watcher.
#include "platform/net/path_settler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// The fields are, in order, satisfied, usesWifi and usesWiredEthernet; a value-initialized path
// counts as offline.
const NetworkPath offline{};
const NetworkPath wifi{true, true, false};
const NetworkPath wired{true, false, true};

// Tests satisfied first, so an unsatisfied path is offline whatever its interface flags say, and
// Wi-Fi before wired, so a path using both is named wifi.
std::string name(const NetworkPath& path) {
    if (!path.satisfied) return "offline";
    return path.usesWifi ? "wifi" : path.usesWiredEthernet ? "wired" : "other";
}

// One event at atMs milliseconds after the case's start. Times within a case must not go
// backwards, and a settle step leaves path unused.
struct Step {
    int atMs;
    // The two compound kinds are a read with one extra flag set: the link was lost, or the network
    // changed, since the previous read.
    enum { read, lostAndRead, changedAndRead, settle } what;
    NetworkPath path;                 // for the reads
    std::vector<std::string> handed;  // what comes out of this step
};

TEST(PathSettlerTest, HandsOverLossesAtOnceAndNewPathsOnceTheyHaveHeld) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Deadlines follow from the 250 ms hold and the 2000 ms cap. A path changed at 300 is due at
    // 550. In the endless flap the last change at 1900 would be due at 2150, but the wait that
    // began at 100 is capped at 2100, so 2099 still yields nothing.
    const Case cases[] = {
        {"the first path at once, a repeat never",
         {{0, Step::read, wifi, {"wifi"}}, {10, Step::read, wifi, {}}, {500, Step::settle, {}, {}}}},
        {"a loss at once", {{0, Step::read, wifi, {"wifi"}}, {10, Step::read, offline, {"offline"}}}},
        {"a new kind once it has held for 250 ms",
         {{0, Step::read, wifi, {"wifi"}},
          {100, Step::read, wired, {}},
          {349, Step::settle, {}, {}},
          {350, Step::settle, {}, {"wired"}},
          {400, Step::settle, {}, {}}}},
        {"a flap back to the path handed over cancels the wait",
         {{0, Step::read, wifi, {"wifi"}},
          {100, Step::read, wired, {}},
          {200, Step::read, wifi, {}},
          {600, Step::settle, {}, {}}}},
        {"a path that changes again waits afresh",
         {{0, Step::read, offline, {"offline"}},
          {100, Step::read, wifi, {}},
          {300, Step::read, wired, {}},
          {350, Step::settle, {}, {}},
          {550, Step::settle, {}, {"wired"}}}},
        {"a network changed under the settling path waits afresh",
         {{0, Step::read, offline, {"offline"}},
          {100, Step::read, wifi, {}},
          {300, Step::changedAndRead, wifi, {}},
          {350, Step::settle, {}, {}},
          {550, Step::settle, {}, {"wifi"}}}},
        {"a link that never stops flapping is handed over 2 s after it began",
         {{0, Step::read, offline, {"offline"}},
          {100, Step::read, wifi, {}},
          {1000, Step::read, wired, {}},
          {1200, Step::read, wifi, {}},
          {1900, Step::read, wired, {}},
          {2099, Step::settle, {}, {}},
          {2100, Step::settle, {}, {"wired"}}}},
        {"a carrier lost and back within one burst: the loss, then the path once it holds",
         {{0, Step::read, wifi, {"wifi"}},
          {100, Step::lostAndRead, wifi, {"offline"}},
          {350, Step::settle, {}, {"wifi"}}}},
        {"a loss while already offline is not told twice",
         {{0, Step::read, offline, {"offline"}}, {100, Step::lostAndRead, offline, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A settler remembers the path it last handed over and any wait in progress, so each case
        // starts with a new one.
        PathSettler settler(250ms, 2000ms);
        const PathSettler::Time start{};
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            const auto now = start + std::chrono::milliseconds(step.atMs);
            std::vector<NetworkPath> out;
            // A settle step only lets time pass: it yields a path if a wait has run out by now,
            // and otherwise nothing.
            if (step.what == Step::settle) {
                if (auto settled = settler.settle(now)) out.push_back(*settled);
            } else {
                // One read can yield a loss even when the path it brings is satisfied: lostAndRead
                // with wifi at 100 hands over offline at once, and wifi itself follows at 350.
                out = settler.read(step.path, step.what == Step::lostAndRead,
                                   step.what == Step::changedAndRead, now);
                // Settling at the same instant means a read step's expected list also covers a
                // wait that ends exactly then; anything it yields comes after the read's own
                // output.
                if (auto settled = settler.settle(now)) out.push_back(*settled);  // as the watcher does
            }
            std::vector<std::string> handed;
            for (const NetworkPath& p : out) handed.push_back(name(p));
            EXPECT_EQ(handed, step.handed);
        }
    }
}

// handOver() bypasses the hold time: a new path comes straight back, an equal one gives nullopt,
// and neither call leaves a wait running.
TEST(PathSettlerTest, WithoutReadingsAPathIsHandedOverUnlessItRepeats) {
    PathSettler settler(250ms, 2000ms);
    EXPECT_EQ(settler.handOver(wifi), wifi);
    EXPECT_EQ(settler.handOver(wifi), std::nullopt);
    EXPECT_FALSE(settler.settling());
}

}  // namespace
}  // namespace kestrune
