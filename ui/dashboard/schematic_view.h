#pragma once
// The laptop schematic: a heat map of the machine drawn on a fixed 900 x 600 canvas, scaled as a whole
// to the width it is given (height = width / 1.5), with the cool-to-hot legend row below it.
#include <QWidget>

#include "ui/dashboard/schematic_model.h"

namespace kestrune {

class SensorStore;

class SchematicView : public QWidget {
    Q_OBJECT
public:
    // The store must outlive the view. `width` and `height` are the logical canvas size, which sets
    // the aspect ratio and the scale; the elements keep their fixed canvas positions.
    explicit SchematicView(SensorStore& store, double width = 900, double height = 600,
                           QWidget* parent = nullptr);

    // Reads the store again and schedules one repaint.
    void refresh();

    const SchematicModel& model() const { return model_; }
    // The drawing area, for tests that map canvas points to pixels.
    QWidget* canvas() const;

private:
    class Canvas;
    SensorStore& store_;
    SchematicModel model_;
    Canvas* canvas_;
};

}  // namespace kestrune
