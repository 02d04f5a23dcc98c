#include "platform/qt/qt_dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <vector>

#include "support/core_test_app.h"

namespace kestrune {
namespace {

TEST(QtDispatchTest, WorkFromASerialQueueRunsOnTheGuiThreadInOrder) {
    auto& app = test::coreApp();
    QtDispatch dispatch;
    auto queue = dispatch.makeSerialQueue("kestrune.test", QualityOfService::utility);

    QEventLoop loop;
    std::vector<int> applied;
    for (int i = 0; i < 5; ++i)
        queue->async([&, i] {
            dispatch.asyncMain([&, i] {
                EXPECT_EQ(QThread::currentThread(), app.thread());
                applied.push_back(i);
                if (applied.size() == 5) loop.quit();
            });
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // only a hang fails
    loop.exec();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(QtDispatchTest, WithoutAnApplicationMainWorkIsDropped) {
    // The application, once made, lives as long as the process; ctest runs each test in one of its own.
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application already exists in this process";
    bool ran = false;
    QtDispatch{}.asyncMain([&] { ran = true; });
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kestrune
