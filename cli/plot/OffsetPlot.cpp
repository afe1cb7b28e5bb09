// OffsetPlot: a QChart in a scene of its own, rendered into a QImage or an SVG generator.
#include "cli/plot/OffsetPlot.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>

#include "cli/CtlOptions.h"
#include "cli/WatchRecord.h"

namespace {

// Each segment's fitted line passes through the segment's mean point with the record's one slope.
void addFittedLines(QChart& chart, const RecordFile& record, QValueAxis& x, QValueAxis& y)
{
    const double slopeMsPerSecond = record.rate.ppm * 1e-3;
    auto segmentStart = record.points.begin();
    while (segmentStart != record.points.end()) {
        const auto segmentEnd = std::find_if(segmentStart + 1, record.points.end(),
                                             [](const RecordPoint& point) { return point.segmentStart; });
        double meanX = 0, meanY = 0;
        for (auto point = segmentStart; point != segmentEnd; ++point) {
            meanX += point->pcSeconds;
            meanY += point->offsetMs;
        }
        const double n = static_cast<double>(segmentEnd - segmentStart);
        meanX /= n;
        meanY /= n;
        auto* line = new QLineSeries(&chart);
        line->setName("least-squares fit");
        line->setPen(QPen(QColor(200, 30, 30), 2));
        for (const double pc : {segmentStart->pcSeconds, (segmentEnd - 1)->pcSeconds})
            line->append(pc, meanY + slopeMsPerSecond * (pc - meanX));
        chart.addSeries(line);
        if (segmentStart != record.points.begin()) // one legend entry for the fit, whatever its segments
            for (QLegendMarker* marker : chart.legend()->markers(line))
                marker->setVisible(false);
        line->attachAxis(&x);
        line->attachAxis(&y);
        segmentStart = segmentEnd;
    }
}

} // namespace

std::string drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height)
{
    const bool svg = endsWith(path, ".svg");
    if (record.points.empty())
        return "the record holds no reading with an offset";

    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart); // the scene owns the chart from here
    chart->setTitle(QString::fromStdString("QX-580 " + rateLine(record.rate)));
    chart->resize(width, height);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* x = new QValueAxis(chart);
    x->setTitleText("PC time since the first reading (s)");
    auto* y = new QValueAxis(chart);
    y->setTitleText("offset, module minus PC (ms)");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    auto* readings = new QScatterSeries(chart);
    readings->setName("readings");
    readings->setMarkerSize(3);
    readings->setPen(Qt::NoPen);
    readings->setColor(QColor(30, 80, 200));
    for (const RecordPoint& point : record.points)
        readings->append(point.pcSeconds, point.offsetMs);
    chart->addSeries(readings);
    readings->attachAxis(x);
    readings->attachAxis(y);
    if (record.rate.valid)
        addFittedLines(*chart, record, *x, *y);

    const auto [lowest, highest] = std::minmax_element(record.points.begin(), record.points.end(),
        [](const RecordPoint& a, const RecordPoint& b) { return a.offsetMs < b.offsetMs; });
    const double margin = std::max(0.05 * (highest->offsetMs - lowest->offsetMs), 0.01);
    y->setRange(lowest->offsetMs - margin, highest->offsetMs + margin);
    x->setRange(record.points.front().pcSeconds, std::max(record.points.back().pcSeconds, record.points.front().pcSeconds + 1e-3));

    // the chart lays out its axes, labels and legend on the event loop's polish events
    QCoreApplication::processEvents();
    const QRectF area(0, 0, width, height);
    if (svg) {
        QSvgGenerator generator;
        generator.setFileName(QString::fromStdString(path));
        generator.setSize(QSize(width, height));
        generator.setViewBox(area);
        generator.setTitle("QX-580 clock offset");
        QPainter painter;
        if (!painter.begin(&generator))
            return "cannot write " + path;
        painter.fillRect(area, Qt::white);
        scene.render(&painter, area, area);
        return painter.end() ? "" : "cannot write " + path;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, area, area);
    painter.end();
    return image.save(QString::fromStdString(path), "PNG") ? "" : "cannot write " + path;
}
