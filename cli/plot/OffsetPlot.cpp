// OffsetPlot: a QChart in a scene of its own, the readings cut to the pixel columns, rendered into a PNG or an SVG.
#include "cli/plot/OffsetPlot.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainterPath>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <functional>

#include "cli/OutputFile.h"
#include "cli/RecordText.h"
#include "cli/plot/AxisTicks.h"
#include "cli/plot/PlotPoints.h"

namespace {

const QColor ReadingColour(30, 80, 200);
constexpr double ReadingSize = 3;
const QPen FitPen(QColor(200, 30, 30), 2);

// The axis over [low, high] with round ticks; a span of nothing is widened so that the axis has one.
void setRoundRange(QValueAxis& axis, double low, double high, double smallest)
{
    if (high - low < smallest) {
        const double middle = (low + high) / 2;
        low = middle - smallest / 2;
        high = middle + smallest / 2;
    }
    const Ticks ticks = roundTicks(high - low);
    axis.setRange(low, high);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(ticks.interval);
    axis.setLabelFormat(QString("%.%1f").arg(ticks.decimals));
}

// The chart's parts that Qt Charts draws: title, axes and legend. Its two series hold no points: they give
// the readings and the fitted lines their legend entries and their axes, and the readings and lines are
// drawn over the chart, so that an SVG holds one path for them, not an element for each.
struct Chart {
    QChart* chart;
    QAbstractSeries* axes;
};

// The x range is the record's first to last PC time, whatever the order of its segments.
struct Reach {
    double low, high;
};

Chart buildChart(QGraphicsScene& scene, const RecordFile& record, const std::vector<PlotSegment>& segments,
                 Reach pcSeconds, const TimeUnit& unit, int width, int height)
{
    auto* chart = new QChart;
    scene.addItem(chart); // the scene owns the chart from here
    const std::string start = record.startUtc.empty() ? "" : " from " + startText(record.startUtc);
    chart->setTitle(QString::fromStdString("QX-580" + start + ": " + rateLine(record.rate)));
    chart->resize(width, height);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* x = new QValueAxis(chart);
    x->setTitleText(QString("PC time since the first reading (%1)").arg(unit.name));
    auto* y = new QValueAxis(chart);
    y->setTitleText("offset, module minus PC (ms)");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    auto* readings = new QScatterSeries(chart);
    readings->setName("readings");
    readings->setMarkerSize(ReadingSize);
    readings->setPen(Qt::NoPen);
    readings->setColor(ReadingColour);
    auto* fit = new QLineSeries(chart);
    fit->setName("least-squares fit");
    fit->setPen(FitPen);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(readings), static_cast<QAbstractSeries*>(fit)}) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    fit->setVisible(record.rate.valid);

    // every pixel column keeps its lowest and highest reading, so these are the record's too
    double yLow = record.points.front().offsetMs, yHigh = yLow;
    for (const PlotSegment& segment : segments)
        for (const PlotPoint& point : segment.points) {
            yLow = std::min(yLow, point.y);
            yHigh = std::max(yHigh, point.y);
        }
    setRoundRange(*x, pcSeconds.low / unit.seconds, pcSeconds.high / unit.seconds, 1.0 / unit.seconds);
    const double margin = 0.05 * (yHigh - yLow);
    setRoundRange(*y, yLow - margin, yHigh + margin, 0.01);
    return {chart, readings};
}

void drawReadings(QPainter& painter, const Chart& chart, const std::vector<PlotSegment>& segments,
                  const TimeUnit& unit)
{
    QPainterPath dots;
    for (const PlotSegment& segment : segments)
        for (const PlotPoint& point : segment.points)
            dots.addEllipse(chart.chart->mapToPosition(QPointF(point.x / unit.seconds, point.y), chart.axes),
                            ReadingSize / 2, ReadingSize / 2);
    painter.fillPath(dots, ReadingColour);
}

// Each segment's fitted line passes through the segment's mean point with the record's one slope.
void drawFittedLines(QPainter& painter, const Chart& chart, const RecordFile& record,
                     const std::vector<PlotSegment>& segments, const TimeUnit& unit)
{
    if (!record.rate.valid)
        return;
    const double slopeMsPerSecond = record.rate.ppm * 1e-3;
    const auto at = [&](const PlotSegment& segment, double pc) {
        return chart.chart->mapToPosition(
            QPointF(pc / unit.seconds, segment.meanY + slopeMsPerSecond * (pc - segment.meanX)), chart.axes);
    };
    QPainterPath lines;
    for (const PlotSegment& segment : segments) {
        lines.moveTo(at(segment, segment.firstX));
        lines.lineTo(at(segment, segment.lastX));
    }
    painter.strokePath(lines, FitPen);
}

// The image made in memory (its size bounded by its pixels), then written as the user's file must take
// it: whole or not at all onto a regular file, straight into a device or a pipe, every write checked. The
// SVG generator and the PNG writer would not both tell a short write.
std::string save(const std::string& path, const std::function<bool(QIODevice&)>& render)
{
    QBuffer image;
    image.open(QIODevice::WriteOnly);
    if (!render(image))
        return "cannot draw " + path;
    return OutputFile::writeWhole(path, std::string_view(image.data().constData(), image.data().size()));
}

} // namespace

std::string drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height)
{
    if (record.points.empty())
        return "the record holds no reading with an offset";
    const auto [first, last] = std::minmax_element(record.points.begin(), record.points.end(),
        [](const RecordPoint& a, const RecordPoint& b) { return a.pcSeconds < b.pcSeconds; });
    const TimeUnit unit = timeUnitFor(last->pcSeconds - first->pcSeconds);
    // a column a pixel of the whole image: the plot area is narrower, so at most two points a pixel
    const auto segments = plotSegments(record.points, first->pcSeconds, last->pcSeconds, width);

    QGraphicsScene scene;
    const Chart chart =
        buildChart(scene, record, segments, {first->pcSeconds, last->pcSeconds}, unit, width, height);
    // the chart lays out its axes, labels and legend on the event loop's polish events
    QCoreApplication::processEvents();
    const QRectF area(0, 0, width, height);
    const auto paint = [&](QPainter& painter) {
        painter.fillRect(area, Qt::white);
        scene.render(&painter, area, area);
        painter.setClipRect(chart.chart->plotArea());
        drawReadings(painter, chart, segments, unit);
        drawFittedLines(painter, chart, record, segments, unit);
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
