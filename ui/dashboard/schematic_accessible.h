#pragma once
// What a screen reader finds in the painted schematic: one child per part box, the battery and each fan
// ring, with its name and value, placed where it is drawn. The drawing is a single widget, so its parts
// exist only as these accessible children.
#include <QAccessibleWidget>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dashboard/desktop_schematic.h"
#include "ui/dashboard/schematic_model.h"

namespace kestrune {

struct SpokenPart {
    QString name;                 // "CPU, 51.7 °C"
    QString description;          // the part's further line ("peak 58.1 °C"), if any
    QRectF frame;                 // in canvas units, as the drawing places it
    std::optional<double> share;  // a fan ring's filled share, 0...1
};

// In reading order: the top row left to right, then what lies below it.
std::vector<SpokenPart> spokenParts(const SchematicModel& model);
std::vector<SpokenPart> spokenParts(const DesktopSchematic& drawing);

// The accessible face of a painted drawing; `parts` is asked at every question, so names follow the
// readings, and `scale` maps canvas units to the widget's pixels.
class SchematicAccessible : public QAccessibleWidget {
public:
    SchematicAccessible(QWidget* canvas, std::function<std::vector<SpokenPart>()> parts,
                        std::function<double()> scale);
    ~SchematicAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    std::optional<SpokenPart> part(int index) const;
    QRect screenRect(const QRectF& canvasFrame) const;

private:
    class Part;
    std::function<std::vector<SpokenPart>()> parts_;
    std::function<double()> scale_;
    mutable std::vector<QAccessible::Id> children_;  // registered with Qt's cache, made as asked for
};

}  // namespace kestrune
