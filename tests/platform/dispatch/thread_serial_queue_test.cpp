#include "platform/dispatch/thread_serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/main_task_queue.h"
#include "platform/dispatch/thread_dispatch.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Loose on purpose: the machine is shared, so only an outright hang fails.
constexpr auto patience = 20s;

TEST(ThreadSerialQueueTest, RunsTasksInOrderOnOneThreadOfItsOwn) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> done;
    ThreadSerialQueue queue("kestrune.test", QualityOfService::utility);
    EXPECT_EQ(queue.label(), "kestrune.test");
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (i == 99) done.set_value();
        });
    ASSERT_EQ(done.get_future().wait_for(patience), std::future_status::ready);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    for (auto id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

std::unique_ptr<TimerSource> startTimer(SerialQueue& queue, std::chrono::nanoseconds deadline,
                                        std::chrono::nanoseconds interval, std::function<void()> handler,
                                        std::chrono::nanoseconds leeway = 0ns) {
    auto timer = queue.makeTimer();
    timer->schedule(deadline, interval, leeway);
    timer->setEventHandler(std::move(handler));
    timer->resume();
    return timer;
}

// Waits until everything queued before it, ticks included, has run.
bool drain(SerialQueue& queue) {
    std::promise<void> barrier;
    queue.async([&] { barrier.set_value(); });
    return barrier.get_future().wait_for(patience) == std::future_status::ready;
}

struct Ticks {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    bool overlapped = false;
    std::atomic<bool> inside{false};

    std::function<void()> handler() {
        return [this] {
            if (inside.exchange(true)) overlapped = true;
            std::this_thread::sleep_for(1ms);  // long enough for a second tick to collide, were it able to
            inside = false;
            std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        };
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience, [&] { return count >= n; });
    }
    int current() {
        std::lock_guard lock(mutex);
        return count;
    }
};

TEST(ThreadSerialQueueTest, TimerFiresAtOnceThenEveryInterval) {
    Ticks slow, fast;  // outlive the queue, which a tick may still be running on when its timer goes
    ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
    // An hour-long interval: the only tick the test can see is the one at the deadline, which is now.
    auto once = startTimer(queue, 0ns, 1h, slow.handler());
    EXPECT_TRUE(slow.waitFor(1));

    // Each tick outlasts the interval, so the timer is always due; tasks still get their turn.
    auto repeating = startTimer(queue, 0ns, 1us, fast.handler(), 1us);
    std::promise<void> taskRan;
    queue.async([&] { taskRan.set_value(); });
    EXPECT_TRUE(fast.waitFor(10));
    EXPECT_EQ(taskRan.get_future().wait_for(patience), std::future_status::ready);
    EXPECT_FALSE(fast.overlapped);
    EXPECT_EQ(slow.current(), 1);
}

TEST(ThreadSerialQueueTest, TimerWaitsForResumeAndHonoursItsFirstDeadline) {
    Ticks ticks;
    ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
    auto timer = queue.makeTimer();
    timer->setEventHandler(ticks.handler());
    timer->schedule(0ns, 1ms, 0ns);
    auto later = startTimer(queue, 1h, 1h, ticks.handler());
    ASSERT_TRUE(drain(queue));
    EXPECT_EQ(ticks.current(), 0);  // one not resumed, the other an hour away
    timer->resume();
    EXPECT_TRUE(ticks.waitFor(1));
}

TEST(ThreadSerialQueueTest, CancelStopsTicksFromAnyThread) {
    Ticks ticks;
    ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
    auto timer = startTimer(queue, 0ns, 1ms, ticks.handler());
    ASSERT_TRUE(ticks.waitFor(3));
    std::thread([&] { timer->cancel(); }).join();
    // A tick that started before cancel returned may still finish; the queue is serial, so once a task
    // queued after it has run, none is left.
    ASSERT_TRUE(drain(queue));
    const int atCancel = ticks.current();
    std::this_thread::sleep_for(30ms);  // thirty intervals in which nothing may tick
    EXPECT_EQ(ticks.current(), atCancel);
    timer->cancel();  // twice is harmless
}

TEST(ThreadSerialQueueTest, HandlerMayCancelItsOwnTimer) {
    std::atomic<int> ticks{0};
    std::promise<void> cancelled;
    ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
    std::unique_ptr<TimerSource> timer = queue.makeTimer();
    timer->schedule(0ns, 1ms, 0ns);
    timer->setEventHandler([&] {
        if (++ticks == 2) {
            timer->cancel();
            cancelled.set_value();
        }
    });
    timer->resume();
    ASSERT_EQ(cancelled.get_future().wait_for(patience), std::future_status::ready);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks, 2);
}

TEST(ThreadSerialQueueTest, DestructionFinishesTheRunningTaskAndJoins) {
    std::atomic<bool> finished{false};
    std::promise<void> started;
    auto timer = std::unique_ptr<TimerSource>();
    {
        ThreadSerialQueue queue("kestrune.test", QualityOfService::utility);
        timer = startTimer(queue, 1ms, 1ms, [] {});
        queue.async([&] {
            started.set_value();
            std::this_thread::sleep_for(20ms);
            finished = true;
        });
        started.get_future().wait();
    }
    EXPECT_TRUE(finished);
    // The timer outlives its queue without ticking or harm.
    timer->cancel();
    timer.reset();
}

// Work run on the queue's own thread under the watchdog: in time, it returns there and nothing else
// runs; stuck, the queue goes on on a fresh thread where the cut-short tick comes again, `givenUp` has
// run before `late`, and the stuck thread touches nothing once its work returns.
TEST(ThreadSerialQueueTest, WorkStuckUnderTheWatchdogLetsTheQueueGoOnOnAFreshThread) {
    EXPECT_FALSE(ThreadSerialQueue::onQueueThread());
    std::mutex mutex;
    std::condition_variable changed;
    int hangs = 0;  // ticks left to hang
    bool released = false;
    std::vector<std::thread::id> ticks;
    std::vector<std::string> events;
    auto record = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
    };
    auto waitFor = [&](auto condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience, condition);
    };
    {
        ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
        // Ticks once, then again only when the tick is cut short.
        auto timer = startTimer(queue, 0ns, 1h, [&] {
            EXPECT_TRUE(ThreadSerialQueue::onQueueThread());
            bool stuck;
            {
                std::lock_guard lock(mutex);
                ticks.push_back(std::this_thread::get_id());
                stuck = hangs > 0;
                if (stuck) --hangs;
            }
            ThreadSerialQueue::runHereWithin(
                20ms,
                [&, stuck] {
                    std::unique_lock lock(mutex);
                    if (stuck) changed.wait(lock, [&] { return released; });
                },
                [&] { record("given up"); }, [&] { record("late"); });
            record("in time");
        });
        ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
        EXPECT_EQ(events.front(), "in time");

        // Cut short and ticked again on another thread, which stays in time.
        {
            std::lock_guard lock(mutex);
            hangs = 1;
        }
        timer->schedule(0ns, 1h, 0ns);
        ASSERT_TRUE(waitFor([&] { return events.size() == 3; }));
        {
            std::lock_guard lock(mutex);
            ASSERT_EQ(ticks.size(), 3u);
            EXPECT_EQ(ticks[1], ticks[0]);
            EXPECT_NE(ticks[2], ticks[1]);
            EXPECT_EQ(events, (std::vector<std::string>{"in time", "given up", "in time"}));
            released = true;
        }
        changed.notify_all();
        ASSERT_TRUE(waitFor([&] { return events.size() == 4; }));
        EXPECT_EQ(events.back(), "late");
        EXPECT_TRUE(drain(queue));
    }
    EXPECT_EQ(events.size(), 4u);  // the stuck thread never said "in time"
}

// A queue ended while its thread is stuck under the watchdog ends within the work's deadline.
TEST(ThreadSerialQueueTest, EndingWhileStuckUnderTheWatchdogWaitsNoLongerThanTheDeadline) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    std::promise<void> entered;
    {
        ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
        queue.async([&, opened] {
            ThreadSerialQueue::runHereWithin(20ms,
                                             [&, opened] {
                                                 entered.set_value();
                                                 opened.wait();
                                             },
                                             {}, {});
        });
        ASSERT_EQ(entered.get_future().wait_for(patience), std::future_status::ready);
    }
    gate->set_value();  // lets the stuck thread return, to wait for ever where it touches nothing
}

TEST(ThreadDispatchTest, SerialQueuesAndTheMainQueueHandOverInOrder) {
    MainTaskQueue main;
    ThreadDispatch dispatch(main);
    auto queue = dispatch.makeSerialQueue("kestrune.test", QualityOfService::utility);
    EXPECT_EQ(queue->label(), "kestrune.test");
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> applied;
    for (int i = 0; i < 5; ++i)
        queue->async([&, i] {
            dispatch.asyncMain([&, i] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                applied.push_back(i);
            });
        });
    while (applied.size() < 5 && main.waitForTask(patience)) main.drain();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrune
