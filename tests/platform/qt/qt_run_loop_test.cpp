/*
 * Schedules repeating timers and waits on them with qWaitFor, which keeps handling Qt events so
 * that they can fire. One is stopped from its own block, another by destroying it, and a live
 * timer's ticks measure how long each must then stay silent.
 */
#include "platform/qt/qt_run_loop.h"

#include <gtest/gtest.h>
#include <QThread>
#include <QtTest/QTest>

#include "support/core_test_app.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

TEST(QtRunLoopTest, RepeatsOnTheMainThreadUntilInvalidatedEvenFromItsOwnBlock) {
    auto& app = test::coreApp();
    QtRunLoop loop;
    int ticks = 0;
    bool offMain = false;
    // Declared before it is assigned so that the block can capture it by reference and stop it.
    std::unique_ptr<RepeatingTimer> timer;
    timer = loop.scheduleRepeating(10ms, 0ms, [&] {
        offMain = offMain || QThread::currentThread() != app.thread();
        if (++ticks == 3) timer->invalidate();
    });
    // A second timer to wait on: while it ticks five times more, the first stays silent.
    int witness = 0;
    auto witnessTimer = loop.scheduleRepeating(10ms, 5ms, [&] { ++witness; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 10000));
    // If witness stands at 3 here, the wait lasts until it reaches 8.
    const int at = witness;
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= at + 5; }, 10000));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(offMain);

    witnessTimer.reset();  // destruction invalidates too
    const int last = witness;
    int third = 0;
    auto thirdTimer = loop.scheduleRepeating(10ms, 0ms, [&] { ++third; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return third >= 5; }, 10000));
    EXPECT_EQ(witness, last);
}

}  // namespace
}  // namespace kestrune
