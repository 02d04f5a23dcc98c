#include "ui/dashboard/schematic_view.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/sampling/sensor_store.h"
#include "platform/ui/colors.h"
#include "platform/ui/display_unit.h"
#include "platform/ui/text_role.h"
#include "platform/ui/translations.h"
#include "ui/dashboard/dash_pattern.h"
#include "ui/dashboard/schematic_accessible.h"
#include "ui/dashboard/schematic_geometry.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {

namespace {

namespace G = SchematicGeometry;

QRectF toRect(const CanvasRect& r) {
    return QRectF(r.x, r.y, r.w, r.h);
}

QRectF centredRect(CanvasPoint centre, double w, double h) {
    return QRectF(centre.x - w / 2, centre.y - h / 2, w, h);
}

// One line of a centred text column; an empty text with a height is a gap.
struct TextLine {
    QString text;
    QFont font;
    QColor color;
    double gap = 0;
};

// Lines stacked with `spacing` between them, the stack centred vertically in `frame` and each line
// centred horizontally. Lines wider than the frame run past it rather than wrap.
void drawColumn(QPainter& painter, const QRectF& frame, const std::vector<TextLine>& lines, double spacing) {
    std::vector<double> heights;
    double total = spacing * static_cast<double>(lines.size() - 1);
    for (const auto& line : lines) {
        double h = line.text.isEmpty() ? line.gap : QFontMetricsF(line.font).height();
        heights.push_back(h);
        total += h;
    }
    double y = frame.center().y() - total / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].text.isEmpty()) {
            painter.setFont(lines[i].font);
            painter.setPen(lines[i].color);
            painter.drawText(QRectF(frame.left(), y, frame.width(), heights[i]),
                             Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, lines[i].text);
        }
        y += heights[i] + spacing;
    }
}

// The value of a part box on one line: shrunk down to 0.6 of its size to fit, then cut with an ellipsis.
TextLine fittedValue(const QString& text, double size, double width, const QColor& color) {
    QFont font = monospacedDigits(systemFont(size, FontWeight::bold));
    double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width) {
        double scale = std::max(0.6, width / natural);
        font = monospacedDigits(systemFont(size * scale, FontWeight::bold));
    }
    QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return {shown, font, color};
}

}  // namespace

class SchematicView::Canvas : public QWidget {
public:
    Canvas(const SchematicModel& model, const std::optional<DesktopSchematic>& desktop, double width,
           double height, QWidget* parent)
        : QWidget(parent), model_(model), desktop_(desktop), width_(width), height_(height) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setObjectName("schematicCanvas");
        // The static layer covers every pixel in the card's own colour.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Schedules a repaint of these canvas rectangles only, with room for their borders.
    void updateCanvas(const std::vector<CanvasRect>& rects) {
        const double scale = width() / width_;
        QRegion region;
        for (const CanvasRect& r : rects)
            region += QRectF(r.x * scale, r.y * scale, r.w * scale, r.h * scale)
                          .toAlignedRect()
                          .adjusted(-2, -2, 2, 2);
        update(region);
    }

    static CanvasRect fanFrame(std::size_t i) {
        return {G::fanCenters[i].x - G::fanSide / 2, G::fanCenters[i].y - G::fanSide / 2, G::fanSide,
                G::fanSide};
    }
    // The six cells, and the outline and the texts over them.
    static CanvasRect batteryArea() {
        const CanvasRect& first = G::batteryCells.front();
        const CanvasRect& last = G::batteryCells.back();
        return {first.x, first.y, last.x + last.w - first.x, last.y + last.h - first.y};
    }
    static CanvasRect batteryTextFrame() { return {G::batteryText.x - 132, G::batteryText.y - 80, 264, 160}; }

    std::vector<SpokenPart> spokenParts() const {
        return desktop_ ? kestrune::spokenParts(*desktop_) : kestrune::spokenParts(model_);
    }
    double canvasScale() const { return width() / width_; }

    bool hasHeightForWidth() const override { return true; }
    // Where the drawing is kept narrower than the room it is offered, it is only as tall as it is drawn.
    int heightForWidth(int w) const override {
        return qRound(std::min(w, maximumWidth()) * height_ / width_);
    }
    QSize sizeHint() const override { return QSize(qRound(width_), qRound(height_)); }
    QSize minimumSizeHint() const override { return QSize(240, heightForWidth(240)); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (desktop_) {
            // Which elements exist follows the readings (a GPU that appears, a fan more), so nothing of
            // it is kept; the drawing is small next to the laptop's translucent layers.
            painter.fillRect(rect(), controlBackground(palette()));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const double scale = width() / width_;
            painter.scale(scale, scale);
            desktopLayer(painter, *desktop_);
            return;
        }
        const QRect area = event->rect();
        const qreal ratio = devicePixelRatioF();
        painter.drawImage(area, staticLayer(),
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Uniform scale about the top-left corner: text, strokes and radii all follow.
        double scale = width() / width_;
        painter.scale(scale, scale);
        // Only the elements the repaint reaches are drawn; the painter clips the rest anyway.
        const QRectF dirty(area.x() / scale - 4, area.y() / scale - 4, area.width() / scale + 8,
                           area.height() / scale + 8);
        readingsLayer(painter, dirty);
    }

private:
    QColor secondary(double opacity) const { return faded(secondaryText(palette()), opacity); }

    void caption(QPainter& painter, const QString& text, CanvasPoint centre) const {
        QFont font = systemFont(13);
        double w = QFontMetricsF(font).horizontalAdvance(text) + 2;
        drawColumn(painter, centredRect(centre, w, 20), {{text, font, secondary(1)}}, 0);
    }

    // A 200-wide box placed by its centre, the text at its leading edge.
    void label(QPainter& painter, const QString& text, CanvasPoint centre) const {
        painter.setFont(systemFont(12));
        painter.setPen(secondary(1));
        painter.drawText(centredRect(centre, 200, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         text);
    }

    void capsule(QPainter& painter, const CanvasRect& r, const QColor& fill) const {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        double radius = std::min(r.w, r.h) / 2;
        painter.drawRoundedRect(toRect(r), radius, radius);
    }

    void roundedBox(QPainter& painter, const QRectF& r, double radius, const QBrush& fill,
                    const QColor& border, double borderWidth) const {
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);
    }

    // Everything that does not follow the readings, drawn once per size, palette and chip and kept: the
    // large translucent shapes are most of the drawing's cost. No element of it overlaps a reading's
    // element, so drawing the readings after it keeps the order of the layers.
    const QImage& staticLayer() {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        const QString chip = QString::fromStdString(model_.chipCaption);
        if (static_.size() == pixels && staticPalette_ == palette().cacheKey() && staticChip_ == chip)
            return static_;
        // Opaque in the card's own colour, which it sits on, so showing it is a plain copy.
        static_ = QImage(pixels, QImage::Format_RGB32);
        static_.setDevicePixelRatio(ratio);
        static_.fill(controlBackground(palette()));
        staticPalette_ = palette().cacheKey();
        staticChip_ = chip;
        QPainter painter(&static_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double scale = width() / width_;
        painter.scale(scale, scale);

        // Chassis layer.
        caption(painter, SchematicView::tr("Rear, display hinge side"), G::rearCaption);
        roundedBox(painter, toRect(G::chassis), 34, secondary(0.06), secondary(0.35), 2);
        capsule(painter, G::rearBar, secondary(0.35));
        for (const auto& bar : G::linkBars) capsule(painter, bar, faded(standardGrey(), 0.45));
        for (const auto& centre : G::fanCenters) fanBase(painter, centre);
        for (const auto& bar : G::sideBars) capsule(painter, bar, secondary(0.35));
        caption(painter, SchematicView::tr("Front, palm rest side"), G::frontCaption);

        // Board layer, without its part boxes.
        QColor mild = toQColor(Palette::mild);
        roundedBox(painter, toRect(G::board), 12, faded(mild, 0.1), faded(mild, 0.35), 2);
        label(painter, SchematicView::tr("Logic board"), G::boardLabel);
        roundedBox(painter, toRect(G::chipPackage), 10, controlBackground(palette()), secondary(0.35), 2);
        caption(painter, chip, G::chipCaption);
        return static_;
    }

    // The fan rings' arcs and texts, the part boxes and the battery.
    void readingsLayer(QPainter& painter, const QRectF& dirty) const {
        for (std::size_t i = 0; i < G::fanCenters.size(); ++i)
            if (dirty.intersects(toRect(fanFrame(i)))) fanReading(painter, model_.fans[i], G::fanCenters[i]);
        for (const auto& r : G::ssdBoxes)
            if (dirty.intersects(toRect(r))) partBox(painter, model_.ssd, toRect(r));
        if (dirty.intersects(toRect(G::cpuBox))) partBox(painter, model_.cpu, toRect(G::cpuBox));
        if (dirty.intersects(toRect(G::gpuBox))) partBox(painter, model_.gpu, toRect(G::gpuBox));
        if (!dirty.intersects(toRect(batteryArea()))) return;

        const auto& battery = model_.battery;
        QColor color = toQColor(battery.color);
        for (const auto& cell : G::batteryCells)
            roundedBox(painter, toRect(cell), 8, faded(color, battery.fillOpacity), color, 2);
        trackpadOutline(painter);
        drawColumn(
            painter, centredRect(G::batteryText, 264, 160),
            {{SchematicView::tr("Trackpad above"), systemFont(12), secondary(1)},
             {{}, {}, {}, 6},
             {SchematicView::tr("Battery"), systemFont(14, FontWeight::semibold), primaryText(palette())},
             {localizedNumbers(QString::fromStdString(battery.value)),
              monospacedDigits(systemFont(32, FontWeight::bold)), primaryText(palette())},
             {QString::fromStdString(battery.caption), systemFont(11), secondary(1)}},
            4);
    }

    // Dashed 6 on, 6 off from the start of the outline, butt caps. Cut into dashes here rather than by
    // the pen: long dashed edges are slow for the antialiasing rasterizer (see the history chart).
    void trackpadOutline(QPainter& painter) const {
        QPainterPath outline;
        outline.addRoundedRect(toRect(G::trackpad), 12, 12);
        painter.setPen(QPen(secondary(1), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        QList<QLineF> dashes;
        for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
            std::vector<PlotPoint> polyline;
            for (const QPointF& p : polygon) polyline.push_back({p.x(), p.y()});
            for (const auto& dash : DashPattern{6, 6}.dashes(polyline))
                dashes.append(QLineF(dash.from.x, dash.from.y, dash.to.x, dash.to.y));
        }
        painter.drawLines(dashes);
    }

    // The disc and the empty track of a fan ring.
    void fanBase(QPainter& painter, CanvasPoint centre) const {
        QRectF frame = centredRect(centre, G::fanSide, G::fanSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(controlBackground(palette()));
        painter.drawEllipse(frame);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(secondary(0.25), 8));
        painter.drawEllipse(trackOf(frame));
    }

    // The filled share of the ring and its three lines.
    void fanReading(QPainter& painter, const FanRing& ring, CanvasPoint centre) const {
        QRectF frame = centredRect(centre, G::fanSide, G::fanSide);
        shareArc(painter, ring, trackOf(frame), 8);
        drawColumn(painter, frame,
                   {{QString::fromStdString(ring.title), systemFont(12), secondary(1)},
                    {QString::fromStdString(ring.speed), monospacedDigits(systemFont(26, FontWeight::bold)),
                     primaryText(palette())},
                    {QString::fromStdString(ring.caption), systemFont(11), secondary(1)}},
                   2);
    }

    static QRectF trackOf(const QRectF& frame) { return frame.adjusted(12, 12, -12, -12); }

    // The filled share of a ring's track, from 12 o'clock clockwise.
    static void shareArc(QPainter& painter, const FanRing& ring, const QRectF& track, double width) {
        if (ring.share <= 0 && !ring.stopped) return;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(toQColor(ring.color), width, Qt::SolidLine, Qt::RoundCap));
        // A stopped fan has no share to show, and is the one ring that must not look idle.
        if (ring.share >= 1 || ring.stopped)
            painter.drawEllipse(track);
        else  // Qt's angles run counter-clockwise, in 1/16 degree
            painter.drawArc(track, 90 * 16, -qRound(ring.share * 360 * 16));
    }

    void desktopLayer(QPainter& painter, const DesktopSchematic& d) const {
        namespace D = DesktopGeometry;
        caption(painter, SchematicView::tr("Rear, ports side"), D::rearCaption);
        roundedBox(painter, toRect(D::chassis), 18, secondary(0.06), secondary(0.35), 2);
        caption(painter, SchematicView::tr("Front"), D::frontCaption);

        const QColor mild = toQColor(Palette::mild);
        roundedBox(painter, toRect(D::board), 12, faded(mild, 0.1), faded(mild, 0.35), 2);
        label(painter, SchematicView::tr("Motherboard"), D::boardLabel);
        roundedBox(painter, toRect(D::socket), 10, controlBackground(palette()), secondary(0.35), 2);
        partBox(painter, d.cpu, toRect(D::cpuBox));
        if (!d.chipCaption.empty()) {
            // From the socket's left edge; a long processor name is cut at the board's edge.
            const QFont font = systemFont(13);
            const double room = D::board.x + D::board.w - D::socket.x - 12;
            painter.setFont(font);
            painter.setPen(secondary(1));
            painter.drawText(
                QRectF(D::socket.x, D::chipCaption.y - 10, room, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font).elidedText(QString::fromStdString(d.chipCaption), Qt::ElideRight, room));
        }
        if (d.memory) partBox(painter, *d.memory, toRect(D::memoryBox));
        if (d.gpu) partBox(painter, *d.gpu, toRect(D::gpuCard));

        roundedBox(painter, toRect(D::driveBay), 12, secondary(0.04), secondary(0.35), 2);
        label(painter,
              d.drives.empty() ? SchematicView::tr("Drives: no sensor") : SchematicView::tr("Drives"),
              D::driveLabel);
        for (std::size_t i = 0; i < d.drives.size(); ++i)
            partBox(painter, d.drives[i], toRect(D::driveSlots[i]));
        if (!d.moreDrives.empty()) {
            const CanvasRect& slot = D::driveSlots[d.drives.size()];
            caption(painter, QString::fromStdString(d.moreDrives), {slot.centerX(), slot.centerY()});
        }

        const std::size_t places = d.fans.size() + (d.moreFans.empty() ? 0 : 1);
        for (std::size_t i = 0; i < d.fans.size(); ++i) smallFan(painter, d.fans[i], D::fanCenter(i, places));
        if (!d.moreFans.empty())
            caption(painter, QString::fromStdString(d.moreFans), D::fanCenter(d.fans.size(), places));
        if (d.fans.empty()) caption(painter, SchematicView::tr("No fans listed"), D::fanCenter(0, 1));
    }

    // A fan ring of the desktop's row: the laptop's ring at the row's size, named by the driver.
    void smallFan(QPainter& painter, const FanRing& ring, CanvasPoint centre) const {
        const double side = DesktopGeometry::fanSide;
        const QRectF frame = centredRect(centre, side, side);
        const QRectF track = frame.adjusted(9, 9, -9, -9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(controlBackground(palette()));
        painter.drawEllipse(frame);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(secondary(0.25), 6));
        painter.drawEllipse(track);
        shareArc(painter, ring, track, 6);
        const QFont titleFont = systemFont(11);
        const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(ring.title),
                                                                  Qt::ElideRight, side - 34);
        drawColumn(painter, frame,
                   {{title, titleFont, secondary(1)},
                    {QString::fromStdString(ring.speed), monospacedDigits(systemFont(20, FontWeight::bold)),
                     primaryText(palette())},
                    {QString::fromStdString(ring.caption), systemFont(10), secondary(1)}},
                   1);
    }

    void partBox(QPainter& painter, const PartBox& box, const QRectF& frame) const {
        QColor color = toQColor(box.color);
        roundedBox(painter, frame, 6, faded(color, 0.22), color, 2);
        const double textWidth = frame.width() - 8;  // 4 of padding at each side
        const QFont titleFont = systemFont(13, FontWeight::semibold);
        std::vector<TextLine> lines = {
            {QFontMetricsF(titleFont).elidedText(QString::fromStdString(box.title), Qt::ElideRight,
                                                 textWidth),
             titleFont, primaryText(palette())},
            fittedValue(localizedNumbers(QString::fromStdString(box.value)), box.size, textWidth,
                        primaryText(palette())),
            {QString::fromStdString(box.unit), systemFont(11), secondary(1)},
        };
        if (box.sub)
            lines.push_back(
                {localizedNumbers(QString::fromStdString(*box.sub)), systemFont(11), secondary(1)});
        drawColumn(painter, frame, lines, 2);
    }

    const SchematicModel& model_;
    const std::optional<DesktopSchematic>& desktop_;
    double width_, height_;
    QImage static_;
    qint64 staticPalette_ = 0;
    QString staticChip_;
};

namespace {

// The legend's colour bar: the heat colours evenly spaced, in a capsule.
class HeatBar : public QWidget {
public:
    explicit HeatBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(8);
        setMaximumWidth(260);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(260, 8); }
    QSize minimumSizeHint() const override { return QSize(40, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        const Color stops[] = {Palette::cool, Palette::mild, Palette::warm, Palette::hot};
        for (int i = 0; i < 4; ++i) gradient.setColorAt(i / 3.0, toQColor(stops[i]));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

}  // namespace

SchematicView::SchematicView(SensorStore& store, const DisplayUnit& unit, double width, double height,
                             QWidget* parent)
    : QWidget(parent),
      store_(store),
      unit_(unit),
      model_(SchematicModel::make(Snapshot::empty(), {}, store.chip(), std::nullopt, std::nullopt)),
      canvas_(new Canvas(model_, desktop_, width, height, this)) {
    static const bool installed = [] {
        QAccessible::installFactory(&SchematicView::accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(canvas_);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(10);
    legend->addWidget(new ToneLabel(tr("Cool"), roleFont(TextRole::caption), TextTone::secondary, this));
    legend->addWidget(new HeatBar(this), 1);
    legend->addWidget(new ToneLabel(tr("Hot"), roleFont(TextRole::caption), TextTone::secondary, this));
    auto* caption =
        new ToneLabel(tr("Schematic, not to scale. Fan rings show speed as a share of each fan's maximum."),
                      roleFont(TextRole::caption), TextTone::secondary, this);
    // Longer in other languages than the drawing is wide: it wraps rather than lose its end.
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    legend->addWidget(caption, 4);
    column->addLayout(legend);
    refresh();
}

QAccessibleInterface* SchematicView::accessibleFor(const QString&, QObject* object) {
    auto* canvas = dynamic_cast<Canvas*>(object);
    if (!canvas) return nullptr;
    return new SchematicAccessible(
        canvas, [canvas] { return canvas->spokenParts(); }, [canvas] { return canvas->canvasScale(); });
}

QWidget* SchematicView::canvas() const {
    return canvas_;
}

SchematicView::SchematicView(SensorStore& store, const DisplayUnit& unit, Drawing drawing, QWidget* parent)
    : SchematicView(store, unit, G::width, G::height, parent) {
    if (drawing != Drawing::desktop) return;
    desktop_.emplace();
    refresh();
}

void SchematicView::refresh() {
    if (desktop_) {
        DesktopSchematic next = DesktopSchematic::make(
            store_.current(), store_.sensors(), store_.fans(), store_.chip(), store_.peak(&Snapshot::cpu),
            store_.peak(&Snapshot::gpu), unit_.current(), unit_.heat());
        if (next == *desktop_) return;
        *desktop_ = std::move(next);
        canvas_->update();
        return;
    }
    SchematicModel next =
        SchematicModel::make(store_.current(), store_.fans(), store_.chip(), store_.peak(&Snapshot::cpu),
                             store_.peak(&Snapshot::gpu), unit_.current(),
                             groupAsleep(store_.sensors(), SensorGroup::gpu), unit_.heat());
    // Only the tiles whose colour or text changed are repainted, over the kept static layer.
    std::vector<CanvasRect> changed;
    for (std::size_t i = 0; i < next.fans.size(); ++i)
        if (next.fans[i] != model_.fans[i]) changed.push_back(Canvas::fanFrame(i));
    if (next.ssd != model_.ssd) changed.insert(changed.end(), G::ssdBoxes.begin(), G::ssdBoxes.end());
    if (next.cpu != model_.cpu) changed.push_back(G::cpuBox);
    if (next.gpu != model_.gpu) changed.push_back(G::gpuBox);
    const auto& was = model_.battery;
    const auto& now = next.battery;
    if (now.color != was.color || now.fillOpacity != was.fillOpacity)
        changed.push_back(Canvas::batteryArea());
    else if (now.value != was.value || now.caption != was.caption)
        changed.push_back(Canvas::batteryTextFrame());
    const bool chipChanged = next.chipCaption != model_.chipCaption;
    model_ = std::move(next);
    if (chipChanged)
        canvas_->update();  // the caption is part of the static layer
    else if (!changed.empty())
        canvas_->updateCanvas(changed);
}

}  // namespace kestrune
