// A source of readings beyond hwmon is one class: this test-only one, wired beside a recorded machine's
// chips, shows in the sensor list like any other sensor.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "platform/hwmon/hwmon_fixture.h"
#include "platform/sources/sources_provider.h"
#include "support/gui_test_app.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/group_list.h"
#include "ui/dashboard/sensors_section.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {
namespace {

// A probe on the bench: one temperature in the storage group and one in no group.
class BenchProbes final : public SensorSource {
public:
    BenchProbes() {
        offer_.push_back({.id = "probe/1", .group = SensorGroup::storage, .name = "Drive cage · probe"});
        offer_.push_back({.id = "probe/2", .group = SensorGroup::other, .name = "Bench · probe"});
    }
    const std::vector<OfferedSensor>& offered() const override { return offer_; }
    std::optional<double> read(std::size_t sensor) override { return 31.5 + static_cast<double>(sensor); }

private:
    std::vector<OfferedSensor> offer_;
};

TEST(SecondSource, ItsSensorsShowInTheSensorListBesideTheChips) {
    test::guiApp();
    std::vector<std::unique_ptr<SensorSource>> sources;
    sources.push_back(std::make_unique<test::HwmonFixture>(test::hwmonMachine("intel-laptop")));
    sources.push_back(std::make_unique<BenchProbes>());
    std::shared_ptr<SourcesProvider> provider = std::make_shared<SourcesProvider>(std::move(sources));
    test::ViewRig rig(*provider);
    rig.sample();
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
    view.resize(1000, 880);
    QApplication::processEvents();

    std::string rows;
    SensorsSection* section = view.sensorsSection();
    for (const auto& group : section->model().groups) {
        if (group.group != SensorGroup::storage && group.group != SensorGroup::other) continue;
        GroupList* list = section->groupList(group.group);
        for (const auto& row : group.rows) {
            ToneLabel* name = list ? list->nameLabel(row.key) : nullptr;
            rows += std::string(name ? name->text().toStdString() : "(no row)") + " " + row.key + " " +
                    row.value + "\n";
        }
    }
    // Each under the identity its source gives it, in the group it says.
    EXPECT_EQ(rows,
              "Composite · nvme nvme@0000:3d:00.0/temp1 38.9\n"
              "Sensor 1 · nvme nvme@0000:3d:00.0/temp2 38.9\n"
              "Sensor 2 · nvme nvme@0000:3d:00.0/temp3 41.9\n"
              "Drive cage · probe probe/1 31.5\n"
              "Bench · probe probe/2 32.5\n");
}

}  // namespace
}  // namespace kestrune
