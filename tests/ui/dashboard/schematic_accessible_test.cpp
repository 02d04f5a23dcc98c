#include "ui/dashboard/schematic_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>

#include "support/gui_test_app.h"
#include "support/view_rig.h"
#include "ui/dashboard/schematic_view.h"

namespace kestrune {
namespace {

std::vector<std::string> names(const std::vector<SpokenPart>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.name.toStdString());
    return out;
}

// What a screen reader says of each part of the desktop drawing, in reading order; a part with no value
// or a sleeping one says so rather than "-- °C".
TEST(SchematicAccessible, TheDesktopDrawingSaysEachPartWithItsValueAndUnit) {
    const std::vector<Sensor> sensors = {{"Tp00", 48.6, "Tctl \u00B7 k10temp"},
                                         {"Tg00", 0, "edge \u00B7 amdgpu", false, true},
                                         {"TH00", 41.85, "Composite \u00B7 nvme"}};
    const auto drawing =
        DesktopSchematic::make(Snapshot::ofSensors(Date{}, sensors), sensors,
                               {{0, 2210, 0, 0, "fan1 \u00B7 it8613"}}, "Ryzen 7", 71.0, std::nullopt);
    const auto parts = spokenParts(drawing);
    EXPECT_EQ(names(parts), (std::vector<std::string>{"CPU, 48.6 \u00B0C avg", "GPU, asleep",
                                                      "Composite \u00B7 nvme, 42 \u00B0C",
                                                      "fan1 \u00B7 it8613, 2210 rpm"}));
    EXPECT_EQ(parts[0].description.toStdString(), "peak 71.0");
    EXPECT_FALSE(parts[0].share);
    EXPECT_TRUE(parts[3].share);
}

// The painted canvas answers Qt's accessibility queries with those parts as children, placed inside it,
// with a fan ring's share as its value; the AT-SPI session test reads the same over the bus.
TEST(SchematicAccessible, TheCanvasHasItsPartsAsChildrenWhereTheyAreDrawn) {
    test::guiApp();
    test::ViewRig rig;
    rig.sample();
    SchematicView view(*rig.store, rig.views.unit, SchematicView::Drawing::laptop);
    view.resize(900, 640);
    view.show();
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(view.canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->role(), QAccessible::Graphic);
    EXPECT_FALSE(canvas->text(QAccessible::Name).isEmpty());
    ASSERT_EQ(canvas->childCount(), 6);
    const QRect drawn(view.canvas()->mapToGlobal(QPoint(0, 0)), view.canvas()->size());
    int rings = 0;
    for (int i = 0; i < canvas->childCount(); ++i) {
        QAccessibleInterface* part = canvas->child(i);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->parent(), canvas);
        EXPECT_EQ(canvas->indexOfChild(part), i);
        EXPECT_TRUE(part->text(QAccessible::Name).contains(", ")) << i;
        EXPECT_TRUE(drawn.contains(part->rect())) << part->text(QAccessible::Name).toStdString();
        EXPECT_EQ(canvas->childAt(part->rect().center().x(), part->rect().center().y()), part);
        if (auto* value = part->valueInterface()) {
            ++rings;
            EXPECT_GE(value->currentValue().toDouble(), 0);
            EXPECT_LE(value->currentValue().toDouble(), 100);
        }
    }
    EXPECT_EQ(rings, 2);
    EXPECT_TRUE(canvas->child(2)->text(QAccessible::Name).startsWith("CPU, "));
}

}  // namespace
}  // namespace kestrune
