#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/gui_test_app.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"

namespace kestrune {
namespace {

// Sixty sensors over every group, twelve of them pinned, three hundred samples of history: the largest
// dashboard the store can hold, open at the window's default size.
struct LargestDashboard {
    LargestDashboard() {
        test::guiApp();
        static const char* prefixes[] = {"Tp", "Te", "Tg", "Tm", "TH", "TB",
                                         "Ts", "Ta", "TW", "TP", "TV", "Tz"};
        for (int i = 0; i < 60; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "%s%02d", prefixes[i % 12], i);
            keys.push_back(key);
        }
        rig = std::make_unique<test::ViewRig>(keys);
        rig->power = 18.5;
        for (int i = 0; i < 300; ++i) nextSample();
        for (std::size_t i = 0; i < 12; ++i) rig->store->setPinned(keys[i * 5], true);
        rig->probe();
        view = std::make_unique<DashboardView>(*rig->store, *rig->monitor, rig->systemInfo, rig->views);
        view->resize(1000, 880);
        view->show();
        QApplication::processEvents();
        page = view->widget();
        column = QImage(page->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Every value moves a little, as between two real samples.
    void nextSample() {
        ++step;
        for (std::size_t i = 0; i < keys.size(); ++i)
            rig->values[keys[i]] = 38 + static_cast<double>(i) * 0.7 + (step % 23) * 0.3;
        rig->sample();
    }
    // The event loop's part of a change: relayout and repaint of what changed in the window, into the
    // offscreen platform's backing store.
    void settle() { QApplication::processEvents(); }
    // Every block, as in a window tall enough for the whole column.
    void paintColumn() {
        QPainter painter(&column);
        page->render(&painter);
    }
    void count(benchmark::State& state) const {
        state.counters["history"] = static_cast<double>(rig->store->history().size());
        state.counters["pins"] = static_cast<double>(rig->store->pinned().size());
        state.counters["sensors"] = static_cast<double>(rig->store->sensors().size());
        state.counters["height"] = page->height();
    }

    std::vector<std::string> keys;
    std::unique_ptr<test::ViewRig> rig;
    std::unique_ptr<DashboardView> view;
    QWidget* page = nullptr;
    QImage column;
    int step = 0;
};

// One published change: the new sample is applied (not timed), then the event loop delivers the change:
// the dashboard is brought up to date, laid out and repainted, offscreen, at the window's default size
// of 1000 x 880.
// Argument: how far the window is scrolled (0: header, connection, schematic and the top of the chart;
// 700: the chart and the sensors).
void BM_DashboardRefresh(benchmark::State& state) {
    LargestDashboard d;
    d.view->verticalScrollBar()->setValue(static_cast<int>(state.range(0)));
    d.settle();
    for (auto _ : state) {
        state.PauseTiming();
        d.nextSample();
        state.ResumeTiming();
        d.settle();
    }
    if (d.view->refreshCount() < state.iterations()) state.SkipWithError("the change never reached the view");
    d.count(state);
}
BENCHMARK(BM_DashboardRefresh)->Arg(0)->Arg(700)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A published change that changes nothing the dashboard shows: a sensor that is not pinned is unpinned,
// which the store announces all the same. The dashboard is brought up to date and finds nothing to
// lay out or repaint.
void BM_DashboardRefreshNothingVisibleChanged(benchmark::State& state) {
    LargestDashboard d;
    d.view->verticalScrollBar()->setValue(static_cast<int>(state.range(0)));
    d.nextSample();
    d.settle();
    const int before = d.view->refreshCount();
    for (auto _ : state) {
        d.rig->store->setPinned(d.keys[1], false);
        d.settle();
    }
    if (d.view->refreshCount() - before < state.iterations())
        state.SkipWithError("the change never reached the view");
    d.count(state);
}
BENCHMARK(BM_DashboardRefreshNothingVisibleChanged)
    ->Arg(0)
    ->Arg(700)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// The parts of it: bringing every block up to date without painting; painting the whole column at once.
void BM_DashboardRefreshWithoutPaint(benchmark::State& state) {
    LargestDashboard d;
    for (auto _ : state) {
        state.PauseTiming();
        d.nextSample();
        state.ResumeTiming();
        d.view->refresh();
    }
    d.count(state);
}
BENCHMARK(BM_DashboardRefreshWithoutPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DashboardPaintWholeColumn(benchmark::State& state) {
    LargestDashboard d;
    d.nextSample();
    d.view->refresh();
    for (auto _ : state) d.paintColumn();
    d.count(state);
}
BENCHMARK(BM_DashboardPaintWholeColumn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace kestrune
