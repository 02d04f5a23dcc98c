/*
 * Describes the painted schematic to assistive technology as a tree of child interfaces. The
 * spokenParts overloads turn a laptop or desktop model into an ordered list of names, descriptions
 * and canvas frames, and SchematicAccessible offers one Part per entry. A Part keeps an index, not
 * the text: its name, role, value and place come from part(), which runs the parts_ callback anew,
 * and screenRect turns its frame into screen pixels. Parts are made on first request, and their
 * ids in children_ line up with the list positions.
 */
#include "ui/dashboard/schematic_accessible.h"

#include <QCoreApplication>
#include <QWidget>

#include "core/model/sensor.h"
#include "platform/ui/translations.h"
#include "ui/dashboard/schematic_geometry.h"

namespace kestrune {

namespace {

QRectF toRect(const CanvasRect& r) {
    return QRectF(r.x, r.y, r.w, r.h);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

SpokenPart box(const PartBox& part, const QRectF& frame) {
    QString value = qs(part.value) + " " + qs(part.unit);
    // Both special cases replace the unit along with the value, so a part without a reading is not
    // announced with a stray "°C".
    if (part.value == "--")
        value = QCoreApplication::translate("kestrune::SchematicAccessible", "no reading");
    else if (part.value == windowWording()(asleepText))
        value = QCoreApplication::translate("kestrune::SchematicAccessible", "asleep");
    // trimmed() drops the space left behind by an empty unit. Without a share the part is exposed
    // as static text, not as a progress bar.
    return {qs(part.title) + ", " + value.trimmed(), part.sub ? qs(*part.sub) : QString(), frame,
            std::nullopt};
}

SpokenPart ring(const FanRing& fan, const QRectF& frame) {
    // "2400 rpm, 40% of max"; a ring without a fan says only that it has no reading.
    const QString value = fan.speed == "--" ? qs(fan.caption) : qs(fan.speed) + " " + qs(fan.caption);
    // The share is set even when there is no reading, so a ring keeps its progress bar role at 0.
    return {qs(fan.title) + ", " + value, {}, frame, fan.share};
}

// Fans are placed by centre, while frames need a top-left corner: centre (140, 170) with side 168
// starts at (56, 86).
QRectF square(CanvasPoint centre, double side) {
    return QRectF(centre.x - side / 2, centre.y - side / 2, side, side);
}

}  // namespace

std::vector<SpokenPart> spokenParts(const SchematicModel& model) {
    namespace G = SchematicGeometry;
    std::vector<SpokenPart> parts;
    parts.push_back(ring(model.fans[0], square(G::fanCenters[0], G::fanSide)));
    // The SSD is drawn on both sides of the chip and said once.
    parts.push_back(box(model.ssd, toRect(G::ssdBoxes.front())));
    parts.push_back(box(model.cpu, toRect(G::cpuBox)));
    parts.push_back(box(model.gpu, toRect(G::gpuBox)));
    parts.push_back(ring(model.fans[1], square(G::fanCenters[1], G::fanSide)));
    const auto& battery = model.battery;
    // The first and last cells are opposite corners of the grid, so their union spans all six: x
    // 52 to 848, y 318 to 528.
    const QRectF cells = toRect(G::batteryCells.front()).united(toRect(G::batteryCells.back()));
    // With a reading, the caption begins with the unit symbol, so value and caption join into one
    // phrase.
    const QString value =
        battery.value == "--" ? qs(battery.caption) : qs(battery.value) + " " + qs(battery.caption);
    parts.push_back({QCoreApplication::translate("kestrune::SchematicAccessible", "Battery") + ", " + value,
                     {},
                     cells,
                     std::nullopt});
    return parts;
}

std::vector<SpokenPart> spokenParts(const DesktopSchematic& drawing) {
    namespace D = DesktopGeometry;
    std::vector<SpokenPart> parts;
    parts.push_back(box(drawing.cpu, toRect(D::cpuBox)));
    // A missing memory or GPU box moves the later parts up, so an index names a position in the
    // list, not a fixed component.
    if (drawing.memory) parts.push_back(box(*drawing.memory, toRect(D::memoryBox)));
    if (drawing.gpu) parts.push_back(box(*drawing.gpu, toRect(D::gpuCard)));
    for (std::size_t i = 0; i < drawing.drives.size(); ++i)
        parts.push_back(box(drawing.drives[i], toRect(D::driveSlots[i])));
    // The "more fans" text takes a place in the row too: three fans plus that text make four
    // places. This must match the count used for painting, or the frames miss the rings.
    const std::size_t places = drawing.fans.size() + (drawing.moreFans.empty() ? 0 : 1);
    for (std::size_t i = 0; i < drawing.fans.size(); ++i)
        parts.push_back(ring(drawing.fans[i], square(D::fanCenter(i, places), D::fanSide)));
    return parts;
}

// One painted part. It holds only its place in the list and asks the drawing for the rest, so it never
// says a stale value.
class SchematicAccessible::Part : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    Part(const SchematicAccessible* drawing, int index) : drawing_(drawing), index_(index) {}

    // Turns false when the list shrinks below this index, and true again if it grows back.
    bool isValid() const override { return drawing_->isValid() && drawing_->part(index_).has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return drawing_->window(); }
    QAccessibleInterface* parent() const override { return const_cast<SchematicAccessible*>(drawing_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const auto part = drawing_->part(index_);
        if (!part) return {};
        if (t == QAccessible::Name) return part->name;
        if (t == QAccessible::Description) return part->description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto part = drawing_->part(index_);
        return part ? drawing_->screenRect(part->frame) : QRect();
    }
    QAccessible::Role role() const override {
        const auto part = drawing_->part(index_);
        return part && part->share ? QAccessible::ProgressBar : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        const auto part = drawing_->part(index_);
        // Offered under the same condition as the progress bar role. The cast matters: the value
        // interface is a second base class, so its address can differ from that of the Part.
        if (type == QAccessible::ValueInterface && part && part->share)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // A fan ring's value is its share of the fan's maximum, in percent.
    QVariant currentValue() const override {
        const auto part = drawing_->part(index_);
        return part && part->share ? QVariant(*part->share * 100) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    const SchematicAccessible* drawing_;
    int index_;
};

SchematicAccessible::SchematicAccessible(QWidget* canvas, std::function<std::vector<SpokenPart>()> parts,
                                         std::function<double()> scale)
    : QAccessibleWidget(
          canvas, QAccessible::Graphic,
          QCoreApplication::translate("kestrune::SchematicAccessible", "Schematic of the machine")),
      parts_(std::move(parts)),
      scale_(std::move(scale)) {}

SchematicAccessible::~SchematicAccessible() {
    // The Parts hold a raw pointer back to this object, so they are removed from Qt's cache and
    // deleted with it.
    for (QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
}

std::optional<SpokenPart> SchematicAccessible::part(int index) const {
    const auto all = parts_();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return std::nullopt;
    SpokenPart part = all[static_cast<std::size_t>(index)];
    // Numbers are localized only here, after box and ring have compared the raw texts with their
    // markers.
    part.name = localizedNumbers(part.name);
    part.description = localizedNumbers(part.description);
    return part;
}

QRect SchematicAccessible::screenRect(const QRectF& canvasFrame) const {
    const double scale = scale_();
    const QRectF local(canvasFrame.x() * scale, canvasFrame.y() * scale, canvasFrame.width() * scale,
                       canvasFrame.height() * scale);
    // Rounds outward to whole pixels, then shifts by the widget's screen origin. At scale 0.5 a
    // frame at (56, 86) with side 168 becomes (28, 43) with side 84.
    return local.toAlignedRect().translated(widget()->mapToGlobal(QPoint(0, 0)));
}

int SchematicAccessible::childCount() const {
    return static_cast<int>(parts_().size());
}

QAccessibleInterface* SchematicAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // Fills every slot up to the index, so slot n always holds the Part for entry n; asking first
    // for child 3 makes 0 to 3. Slots are kept when the list shrinks and reused when it grows.
    while (children_.size() <= static_cast<std::size_t>(index))
        children_.push_back(
            QAccessible::registerAccessibleInterface(new Part(this, static_cast<int>(children_.size()))));
    return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
}

int SchematicAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Finds only Parts that child() has already made; one left over beyond the current list counts
    // as absent.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (QAccessible::accessibleInterface(children_[i]) == child && static_cast<int>(i) < childCount())
            return static_cast<int>(i);
    return -1;
}

QAccessibleInterface* SchematicAccessible::childAt(int x, int y) const {
    // Takes the first hit in reading order, making Parts as it goes.
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

}  // namespace kestrune
