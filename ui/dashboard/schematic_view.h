#pragma once
// The schematic: a heat map of the machine drawn on a fixed 900 x 600 canvas, scaled as a whole to the
// width it is given (height = width / 1.5), with the cool-to-hot legend row below it. A laptop (and any
// machine that does not say what it is) gets the laptop drawing, a desktop its own.
#include <QWidget>

class QAccessibleInterface;
#include <optional>

#include "ui/dashboard/desktop_schematic.h"
#include "ui/dashboard/schematic_model.h"

namespace kestrune {

class DisplayUnit;
class SensorStore;

class SchematicView : public QWidget {
    Q_OBJECT
public:
    // The store and the unit must outlive the view. `width` and `height` are the logical canvas size,
    // which sets the aspect ratio and the scale; the elements keep their fixed canvas positions.
    SchematicView(SensorStore& store, const DisplayUnit& unit, double width = 900, double height = 600,
                  QWidget* parent = nullptr);
    enum class Drawing { laptop, desktop };
    SchematicView(SensorStore& store, const DisplayUnit& unit, Drawing drawing, QWidget* parent = nullptr);

    // Reads the store again and schedules one repaint.
    void refresh();

    const SchematicModel& model() const { return model_; }
    // The desktop drawing's contents; none on the laptop drawing.
    const std::optional<DesktopSchematic>& desktop() const { return desktop_; }
    // The drawing area, for tests that map canvas points to pixels.
    QWidget* canvas() const;

private:
    class Canvas;
    // Gives the painted canvas its parts as accessible children; other objects are left to Qt.
    static QAccessibleInterface* accessibleFor(const QString& className, QObject* object);
    SensorStore& store_;
    const DisplayUnit& unit_;
    SchematicModel model_;
    std::optional<DesktopSchematic> desktop_;
    Canvas* canvas_;
};

}  // namespace kestrune
