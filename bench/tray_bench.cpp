// What the tray costs the main thread per published change: the label's pictures for the tray, and a
// redraw of the open panel. Built only with the Qt front end.
#ifdef QT_WIDGETS_LIB
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/desktop/status_notifier_item.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/simulated/simulated_machine.h"
#include "support/view_rig.h"
#include "ui/menubar/menu_panel.h"
#include "ui/menubar/tray_icon_image.h"

namespace kestrune {
namespace {

QApplication& offscreenApp() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kestrune-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A new temperature: every height the StatusNotifierItem publishes, drawn and put in wire order.
void BM_TrayPicturesForOneLabel(benchmark::State& state) {
    offscreenApp();
    const QFont font("DejaVu Sans");
    int temperature = 40;
    for (auto _ : state) {
        const QString digits = QString::number(40 + temperature++ % 50) + QChar(0x00B0);
        for (int height : TrayIconImage::heights) {
            benchmark::DoNotOptimize(SniPixmap::from(TrayIconImage::render(height, digits, Qt::black, font)));
        }
    }
}
BENCHMARK(BM_TrayPicturesForOneLabel)->Unit(benchmark::kMicrosecond);

// The open panel brought up to date with a new sample (simulated machine, two fans) and drawn.
void BM_OpenPanelRedraw(benchmark::State& state) {
    offscreenApp();
    test::ViewRig rig([](const Clock& clock) { return std::make_shared<SimulatedMachine>(clock); });
    XdgAutostart loginItem("", "/usr/bin/kestrune");
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    rig.sample();
    rig.probe();
    QImage canvas(panel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        panel.render(panel.model());
        panel.QWidget::render(&canvas);
    }
}
BENCHMARK(BM_OpenPanelRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
#endif
