/*
 * Checks running work on another thread with a limit on how long the caller waits. Work that
 * finishes in time hands back its value, and the worker keeps its thread for the next call. Work
 * that overruns gives an empty result, its thread is left behind, and callbacks report first the
 * abandonment and later the value.
 */
#include "platform/dispatch/bounded_call.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Loose on purpose: the machine is shared, so only an outright hang fails.
constexpr auto patience = 20s;

std::string threadName() {
    // Linux limits a thread name to 16 bytes with its terminator; "kestrune.test" needs 14.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(BoundedCall, ReturnsWhatTheWorkReturnedFromANamedThreadKeptBetweenCalls) {
    // A unique_ptr cannot be copied, so this also shows that the result is moved out to the
    // caller.
    auto found =
        callWithin("kestrune.test", patience, [] { return std::make_unique<std::string>(threadName()); });
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(**found, "kestrune.test");

    BoundedWorker worker("kestrune.test");
    const auto first = worker.call(patience, [] { return std::this_thread::get_id(); });
    EXPECT_EQ(worker.call(patience, [] { return std::this_thread::get_id(); }), first);
    EXPECT_NE(first, std::this_thread::get_id());
}

TEST(BoundedCall, StuckWorkIsAbandonedAtItsDeadlineAndTellsWhenItReturns) {
    std::promise<void> letGo;
    // The work captures its own copy of this future, so it can wait on it after the call has given
    // up.
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> gaveUp{false};
    std::promise<int> lateValue;
    BoundedWorker worker("kestrune.test");
    const auto stuckThread = worker.call(patience, [] { return std::this_thread::get_id(); });

    const auto start = std::chrono::steady_clock::now();
    auto result = worker.call(
        50ms,
        [released] {
            released.wait();
            return 7;
        },
        IfAbandoned<int>{[&] { gaveUp = true; },
                         [&](int&& late) {
                             EXPECT_TRUE(gaveUp);  // told in this order, whoever wins the race
                             lateValue.set_value(late);
                         }});
    EXPECT_EQ(result, std::nullopt);
    EXPECT_TRUE(gaveUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, patience);

    // A fresh thread serves the next call while the stuck one waits.
    const auto fresh = worker.call(patience, [] { return std::this_thread::get_id(); });
    // Needed before the comparison, since an empty result would also differ from the stuck
    // thread's id.
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, stuckThread);

    letGo.set_value();
    auto late = lateValue.get_future();
    // The late callback refers to locals of this test, so the test must wait for it before they
    // go.
    ASSERT_EQ(late.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(late.get(), 7);
}

}  // namespace
}  // namespace kestrune
