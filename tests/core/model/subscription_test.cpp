// Following a published change: the posted form runs after the notice, on the main queue, and never
// once its subscription has ended, even for a notice queued before; a moved subscription keeps
// following; the plain form hears the notice itself.
#include "core/model/subscription.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "fakes/manual_clock.h"
#include "support/fake_dispatch.h"

namespace kestrune {
namespace {

class Source : public Observable {
public:
    void change() { notifyWillChange(); }
};

TEST(SubscriptionTest, PostedHandlersRunOnTheMainQueueOnlyWhileTheSubscriptionLives) {
    Source source;
    test::ManualClock clock;
    test::FakeDispatch dispatch{clock};
    int heard = 0;
    std::optional<Subscription> subscription;
    subscription.emplace(source, dispatch, [&] { ++heard; });

    source.change();
    EXPECT_EQ(heard, 0);  // told before the change: the handler waits for the main queue
    dispatch.drainMain();
    EXPECT_EQ(heard, 1);

    // Moved, it keeps following, and the handler queued before the move still runs.
    source.change();
    Subscription moved = std::move(*subscription);
    subscription.reset();
    dispatch.drainMain();
    EXPECT_EQ(heard, 2);

    // Ended with a notice still queued: that one does nothing, and no new notice is queued.
    source.change();
    moved.reset();
    source.change();
    EXPECT_EQ(dispatch.main.size(), 1u);
    dispatch.drainMain();
    EXPECT_EQ(heard, 2);
}

TEST(SubscriptionTest, ThePlainFormHearsTheNoticeUntilItEnds) {
    Source source;
    std::vector<int> heard;
    {
        std::vector<Subscription> subscriptions;
        subscriptions.emplace_back(source, [&] { heard.push_back(1); });
        subscriptions.emplace_back(source, [&] { heard.push_back(2); });  // the first moves as it grows
        source.change();
        EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    }
    source.change();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace kestrune
