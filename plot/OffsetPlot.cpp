// OffsetPlot: a QChart in a scene of its own, the readings cut to the pixel columns, rendered into a PNG or an SVG.
#include "plot/OffsetPlot.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainterPath>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

#include "record/OutputFile.h"
#include "record/RecordText.h"
#include "plot/AxisTicks.h"
#include "plot/MarkLabels.h"
#include "plot/PlotPoints.h"
#include "plot/Residuals.h"

namespace {

const QColor ReadingColour(30, 80, 200);
constexpr double ReadingSize = 3;
const QPen FitPen(QColor(200, 30, 30), 1.5);
// Rows of mark labels at the top of the plot area, which the readings leave free.
constexpr int MarkLabelRows = 3;

QPen markPen(MarkKind kind)
{
    const QColor colour = kind == MarkKind::Stop ? QColor(210, 110, 0)
                          : kind == MarkKind::Start ? QColor(20, 140, 60) : QColor(130, 50, 170);
    return QPen(colour, 1.5, Qt::DashLine);
}

// What is drawn: the readings or their residuals, and the slope of the lines through each segment's mean.
struct Drawn {
    std::vector<PlotSegment> segments;
    double slopeMsPerSecond;
    TimeUnit unit;
    // The reach of the readings and marks in the axes' units.
    double xLow, xHigh, yLow, yHigh;
};

// The axis over [low, high], with as many round ticks as their labels leave room for over `pixels`.
void setSpacedTicks(QValueAxis& axis, double low, double high, double pixels, Qt::Orientation orientation)
{
    const QFontMetricsF metrics(axis.labelsFont());
    const auto size = [&](const std::string& label) {
        return orientation == Qt::Horizontal ? metrics.horizontalAdvance(QString::fromStdString(label))
                                             : metrics.height();
    };
    const Ticks ticks = spacedTicks(low, high, pixels, size, metrics.height() / 2);
    axis.setRange(low, high);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(ticks.interval);
    axis.setLabelFormat(QString("%.%1f").arg(ticks.decimals));
}

// A span of nothing widened so that the axis has one, also where the values are so large that a double
// tells few decimals of them apart.
std::pair<double, double> widened(double low, double high, double smallest)
{
    smallest = std::max(smallest, 1e-13 * std::max(std::fabs(low), std::fabs(high)));
    if (high - low >= smallest)
        return {low, high};
    const double middle = (low + high) / 2;
    return {middle - smallest / 2, middle + smallest / 2};
}

// The chart's parts that Qt Charts draws: title, axes and legend. Its series hold no points: they give
// the readings, the fitted lines and the marks their legend entries and their axes, and those are drawn
// over the chart, so that an SVG holds one path for them, not an element for each.
struct Chart {
    QChart* chart;
    QValueAxis* x;
    QValueAxis* y;
    QAbstractSeries* axes;
};

Chart buildChart(QGraphicsScene& scene, const RecordFile& record, PlotKind kind, const TimeUnit& unit, int width,
                 int height)
{
    auto* chart = new QChart;
    scene.addItem(chart); // the scene owns the chart from here
    const std::string start = record.startUtc.empty() ? "" : " from " + startText(record.startUtc);
    const std::string what = kind == PlotKind::Residuals ? ", offset minus the fit of " : ": ";
    chart->setTitle(QString::fromStdString("QX-580" + start + what + rateLine(record.rate)));
    chart->resize(width, height);
    chart->setAnimationOptions(QChart::NoAnimation);

    Chart result{chart, new QValueAxis(chart), new QValueAxis(chart), nullptr};
    result.x->setTitleText(QString("PC time since the first reading (%1)").arg(unit.name));
    result.y->setTitleText(kind == PlotKind::Residuals ? "offset minus the fit (ms)" : "offset, module minus PC (ms)");
    chart->addAxis(result.x, Qt::AlignBottom);
    chart->addAxis(result.y, Qt::AlignLeft);
    const auto add = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(result.x);
        series->attachAxis(result.y);
    };

    auto* readings = new QScatterSeries(chart);
    readings->setName("readings");
    readings->setMarkerSize(ReadingSize);
    readings->setPen(Qt::NoPen);
    readings->setColor(ReadingColour);
    add(readings);
    result.axes = readings;
    if (record.rate.valid) {
        auto* fit = new QLineSeries(chart);
        fit->setName("least-squares fit");
        fit->setPen(FitPen);
        add(fit);
    }
    for (const MarkKind mark : {MarkKind::Stop, MarkKind::Start, MarkKind::Reset})
        if (std::any_of(record.marks.begin(), record.marks.end(), [&](const RecordMark& m) { return m.kind == mark; })) {
            auto* series = new QLineSeries(chart);
            series->setName(markName(mark));
            series->setPen(markPen(mark));
            add(series);
        }
    return result;
}

// The marks' lines and labels at the current layout; labels in at most `rows` rows.
struct MarkLayout {
    std::vector<double> x;
    std::vector<PlacedLabel> labels;
};

MarkLayout layMarks(const Chart& chart, const RecordFile& record, const TimeUnit& unit, int rows)
{
    const QFontMetricsF metrics(chart.chart->font());
    const QRectF area = chart.chart->plotArea();
    MarkLayout layout;
    std::vector<MarkLabel> labels;
    for (const RecordMark& mark : record.marks) {
        layout.x.push_back(chart.chart->mapToPosition(QPointF(mark.pcSeconds / unit.seconds, 0), chart.axes).x());
        labels.push_back({layout.x.back(), metrics.horizontalAdvance(markName(mark.kind))});
    }
    layout.labels = placeMarkLabels(labels, area.left(), area.right(), rows, metrics.height() / 2);
    return layout;
}

int rowsUsed(const MarkLayout& layout)
{
    int rows = 0;
    for (const PlacedLabel& label : layout.labels)
        rows = std::max(rows, label.row + 1);
    return rows;
}

// Lays the chart out, then its ticks over the plot area that it left, with room at the top for the rows
// of mark labels; again, since the y labels' width moves the area. Returns the rows of labels.
int layOut(const Chart& chart, const RecordFile& record, const Drawn& drawn)
{
    // the chart lays out its axes, labels and legend on the event loop's polish events
    chart.x->setRange(drawn.xLow, drawn.xHigh);
    chart.y->setRange(drawn.yLow, drawn.yHigh);
    QCoreApplication::processEvents();
    const int rows = rowsUsed(layMarks(chart, record, drawn.unit, MarkLabelRows));
    const double rowHeight = QFontMetricsF(chart.chart->font()).height();
    for (int pass = 0; pass < 2; ++pass) {
        const QRectF area = chart.chart->plotArea();
        const double band = rows * rowHeight;
        const double free = std::max(area.height() - band, area.height() / 2);
        const double yHigh = drawn.yHigh + (drawn.yHigh - drawn.yLow) * band / free;
        setSpacedTicks(*chart.y, drawn.yLow, yHigh, area.height(), Qt::Vertical);
        setSpacedTicks(*chart.x, drawn.xLow, drawn.xHigh, area.width(), Qt::Horizontal);
        QCoreApplication::processEvents();
    }
    return rows;
}

void drawReadings(QPainter& painter, const Chart& chart, const Drawn& drawn)
{
    QPainterPath dots;
    for (const PlotSegment& segment : drawn.segments)
        for (const PlotPoint& point : segment.points)
            dots.addEllipse(chart.chart->mapToPosition(QPointF(point.x / drawn.unit.seconds, point.y), chart.axes),
                            ReadingSize / 2, ReadingSize / 2);
    painter.fillPath(dots, ReadingColour);
}

// Each segment's fitted line passes through the segment's mean point with the record's one slope.
void drawFittedLines(QPainter& painter, const Chart& chart, const Drawn& drawn)
{
    const auto at = [&](const PlotSegment& segment, double pc) {
        return chart.chart->mapToPosition(
            QPointF(pc / drawn.unit.seconds, segment.meanY + drawn.slopeMsPerSecond * (pc - segment.meanX)),
            chart.axes);
    };
    QPainterPath lines;
    for (const PlotSegment& segment : drawn.segments) {
        lines.moveTo(at(segment, segment.firstX));
        lines.lineTo(at(segment, segment.lastX));
    }
    painter.strokePath(lines, FitPen);
}

// A dashed line from below its label, or from the top where it has none, to the bottom of the area.
void drawMarks(QPainter& painter, const Chart& chart, const RecordFile& record, const Drawn& drawn, int rows)
{
    const MarkLayout layout = layMarks(chart, record, drawn.unit, rows);
    const QFontMetricsF metrics(chart.chart->font());
    const QRectF area = chart.chart->plotArea();
    painter.setFont(chart.chart->font());
    for (std::size_t i = 0; i < record.marks.size(); ++i) {
        const QPen pen = markPen(record.marks[i].kind);
        const PlacedLabel& label = layout.labels[i];
        const double top = area.top() + (label.row + 1) * metrics.height();
        painter.setPen(pen);
        painter.drawLine(QPointF(layout.x[i], label.row < 0 ? area.top() : top), QPointF(layout.x[i], area.bottom()));
        if (label.row >= 0) {
            painter.setPen(pen.color());
            painter.drawText(QPointF(label.left, top - metrics.descent()), markName(record.marks[i].kind));
        }
    }
}

// The image made in memory (its size bounded by its pixels), then written as the user's file must take
// it: whole or not at all onto a regular file, straight into a device or a pipe, every write checked. The
// SVG generator and the PNG writer would not both tell a short write.
Result<> save(const std::string& path, const std::function<bool(QIODevice&)>& render)
{
    QBuffer image;
    image.open(QIODevice::WriteOnly);
    if (!render(image))
        return Failure{"cannot draw " + path};
    return OutputFile::writeWhole(path, std::string_view(image.data().constData(), image.data().size()));
}

// The readings or their residuals cut to the image's pixel columns, and the reach of the axes.
Drawn drawnOf(const RecordFile& record, PlotKind kind, int width)
{
    // the record's own readings are not copied: a day's record holds 864 000
    const std::vector<RecordPoint> left =
        kind == PlotKind::Residuals ? residuals(record.points, record.rate.ppm) : std::vector<RecordPoint>();
    const std::vector<RecordPoint>& shown = kind == PlotKind::Residuals ? left : record.points;
    double xLow = shown.front().pcSeconds, xHigh = xLow;
    for (const RecordPoint& point : shown) {
        xLow = std::min(xLow, point.pcSeconds);
        xHigh = std::max(xHigh, point.pcSeconds);
    }
    for (const RecordMark& mark : record.marks) {
        xLow = std::min(xLow, mark.pcSeconds);
        xHigh = std::max(xHigh, mark.pcSeconds);
    }
    Drawn drawn{plotSegments(shown, xLow, xHigh, width), kind == PlotKind::Residuals ? 0 : record.rate.ppm * 1e-3,
                timeUnitFor(xHigh - xLow), 0, 0, 0, 0};
    std::tie(drawn.xLow, drawn.xHigh) = widened(xLow / drawn.unit.seconds, xHigh / drawn.unit.seconds,
                                                1.0 / drawn.unit.seconds);
    // every pixel column keeps its lowest and highest reading, so these are the record's too
    double yLow = shown.front().offsetMs, yHigh = yLow;
    for (const PlotSegment& segment : drawn.segments)
        for (const PlotPoint& point : segment.points) {
            yLow = std::min(yLow, point.y);
            yHigh = std::max(yHigh, point.y);
        }
    const double margin = 0.05 * (yHigh - yLow);
    std::tie(drawn.yLow, drawn.yHigh) = widened(yLow - margin, yHigh + margin, 0.01);
    return drawn;
}

} // namespace

Result<> drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height, PlotKind kind)
{
    if (record.points.empty())
        return Failure{"the record holds no reading with an offset"};
    if (kind == PlotKind::Residuals && !record.rate.valid)
        return Failure{"no residuals without a fit: " + rateLine(record.rate)};
    const Drawn drawn = drawnOf(record, kind, width);
    QGraphicsScene scene;
    const Chart chart = buildChart(scene, record, kind, drawn.unit, width, height);
    const int rows = layOut(chart, record, drawn);
    const QRectF area(0, 0, width, height);
    const auto paint = [&](QPainter& painter) {
        painter.fillRect(area, Qt::white);
        scene.render(&painter, area, area);
        painter.setClipRect(chart.chart->plotArea());
        if (record.rate.valid)
            drawFittedLines(painter, chart, drawn);
        drawReadings(painter, chart, drawn); // above the lines, which would hide them
        drawMarks(painter, chart, record, drawn, rows);
    };

    if (path.ends_with(".svg"))
        return save(path, [&](QIODevice& file) {
            QSvgGenerator generator;
            generator.setOutputDevice(&file);
            generator.setSize(QSize(width, height));
            generator.setViewBox(area);
            generator.setTitle("QX-580 clock offset");
            QPainter painter;
            if (!painter.begin(&generator))
                return false;
            paint(painter);
            return painter.end();
        });
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return save(path, [&](QIODevice& file) { return image.save(&file, "PNG"); });
}
