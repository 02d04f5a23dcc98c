/*
 * Raises SIGTERM, SIGINT and SIGHUP in the test process itself and checks that the watcher passes
 * them on as a Qt signal in the order raised, then that the default dispositions are back once it
 * is destroyed.
 */
#include "platform/qt/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <vector>

#include "support/core_test_app.h"

namespace kestrune {
namespace {

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndTheDefaultsComeBackAfterwards) {
    test::coreApp();
    {
        TerminationSignals watcher;
        // Must stop the test here: without handlers the first raise below would end the whole
        // process.
        ASSERT_TRUE(watcher.installed());
        std::vector<int> received;
        QObject::connect(&watcher, &TerminationSignals::received,
                         [&](int number) { received.push_back(number); });
        // Delivered while nothing runs the loop (as during a long slot), and only seen once it runs again.
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::raise(SIGHUP);
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 2000));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    }
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        // With a null new action, sigaction only reports the current disposition.
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << number;
    }
}

}  // namespace
}  // namespace kestrune
