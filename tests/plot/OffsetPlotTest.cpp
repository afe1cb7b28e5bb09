// OffsetPlot: the image of a record: its size, the title's start and rate, round ticks, and writes that fail.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QValueAxis>
#include <algorithm>
#include <filesystem>
#include <regex>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "record/RecordText.h"
#include "plot/OffsetPlot.h"

namespace {

// `count` readings 0.1 s apart, the module 50 ppm fast with a few ms of scatter, and a step back of the PC
// clock halfway.
RecordFile record(int count)
{
    RecordFile record;
    record.startUtc = "2026-12-16T00:00:00.000Z";
    ClockRateFit fit;
    for (int i = 0; i < count; ++i) {
        const bool step = i == count / 2;
        const double pc = i * 0.1 - (i >= count / 2 ? 30.0 : 0.0);
        const double offset = (i - (i >= count / 2 ? count / 2 : 0)) * 0.1 * 50e-3 + (i % 5 - 2) * 2.0;
        if (step)
            fit.breakSegment();
        fit.add(pc, pc + offset / 1000);
        record.points.push_back({pc, offset, step || i == 0});
    }
    record.rate = fit.rate();
    return record;
}

TEST(OffsetPlot, PngOfTheAskedSize)
{
    TempDir dir;
    const Result<> drawn = drawOffsetPlot(record(6000), dir.file("drift.png"), 640, 400);
    ASSERT_TRUE(drawn) << drawn.error();
    const QImage image(QString::fromStdString(dir.file("drift.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    int blue = 0, red = 0; // the readings are blue and the fitted lines red, on white
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            blue += pixel.saturation() > 100 && pixel.blue() > 150 && pixel.red() < 100;
            red += pixel.saturation() > 100 && pixel.red() > 150 && pixel.blue() < 100;
        }
    EXPECT_GT(blue, 500);
    EXPECT_GT(red, 300);
}

// The SVG holds a few points a pixel column, whatever the record's length; its text names the start,
// the rate as the summary gives it, minutes on a 10-minute record, and round tick labels.
TEST(OffsetPlot, SvgOfASizeThatDoesNotGrowWithTheRecord)
{
    TempDir dir;
    const RecordFile small = record(6000), large = record(100'000);
    const Result<> smallDrawn = drawOffsetPlot(small, dir.file("small.svg"), 1000, 600);
    ASSERT_TRUE(smallDrawn) << smallDrawn.error();
    const Result<> largeDrawn = drawOffsetPlot(large, dir.file("large.svg"), 1000, 600);
    ASSERT_TRUE(largeDrawn) << largeDrawn.error();
    const auto smallSize = std::filesystem::file_size(dir.file("small.svg"));
    const auto largeSize = std::filesystem::file_size(dir.file("large.svg"));
    EXPECT_LT(largeSize, 2 * smallSize) << smallSize << " and " << largeSize;
    EXPECT_LT(largeSize, 1'000'000u);

    const std::string svg = readFile(dir.file("small.svg"));
    for (const std::string& text : {std::string("2026-12-16 00:00:00 UTC"), rateLine(small.rate).substr(0, 25),
                                    std::string("PC time since the first reading (min)"), std::string(">2<"),
                                    std::string(">4<")})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    EXPECT_EQ(svg.find(">0.333<"), std::string::npos);
}

// The texts of an SVG where they stand: each <text> at its x and y, moved by its group's translation.
struct SvgText {
    std::string text;
    double x, y;
};

std::vector<SvgText> svgTexts(const std::string& svg)
{
    static const std::regex part(R"re(transform="matrix\(1,0,0,1,([-0-9.e]+),([-0-9.e]+)\)"|<text[^>]* x="([-0-9.e]+)" y="([-0-9.e]+)"[^>]*>\s*([^<]*)</text>)re");
    std::vector<SvgText> texts;
    double dx = 0, dy = 0;
    for (auto at = std::sregex_iterator(svg.begin(), svg.end(), part); at != std::sregex_iterator(); ++at) {
        const std::smatch& m = *at;
        if (m[1].matched) {
            dx = std::stod(m[1]);
            dy = std::stod(m[2]);
        } else {
            texts.push_back({m[5], dx + std::stod(m[3]), dy + std::stod(m[4])});
        }
    }
    return texts;
}

std::string svgOf(const RecordFile& record, int width, int height, PlotKind kind = PlotKind::Offset)
{
    TempDir dir;
    const Result<> drawn = drawOffsetPlot(record, dir.file("plot.svg"), width, height, kind);
    EXPECT_TRUE(drawn) << drawn.error();
    return readFile(dir.file("plot.svg"));
}

// Each mark's line has its name once beyond the legend's, in the order of the marks; the readings are
// drawn after the fitted lines, which would hide them.
TEST(OffsetPlot, MarksLabelledAndReadingsAboveTheFit)
{
    RecordFile marked = record(6000);
    marked.marks = {{100, MarkKind::Stop}, {101, MarkKind::Start}, {200, MarkKind::Reset}, {200.5, MarkKind::Stop}};
    const std::string svg = svgOf(marked, 1000, 600);
    std::vector<SvgText> labels;
    for (const SvgText& text : svgTexts(svg))
        if (text.text == "Stop" || text.text == "Start" || text.text == "Reset")
            labels.push_back(text);
    ASSERT_EQ(labels.size(), 3u + 4u) << "the legend's three, then one for each mark";
    const std::vector<SvgText> drawn(labels.begin() + 3, labels.end());
    EXPECT_EQ(drawn[0].text, "Stop");
    EXPECT_EQ(drawn[1].text, "Start");
    EXPECT_EQ(drawn[2].text, "Reset");
    EXPECT_EQ(drawn[3].text, "Stop");
    EXPECT_LT(drawn[0].x, drawn[1].x);
    EXPECT_NE(drawn[0].y, drawn[1].y) << "a second apart on a 5-minute plot: a row each";
    EXPECT_LT(drawn[1].x, drawn[2].x);
    const auto fit = svg.rfind("stroke=\"#c81e1e\""), readings = svg.rfind("fill=\"#1e50c8\"");
    ASSERT_NE(fit, std::string::npos);
    ASSERT_NE(readings, std::string::npos);
    EXPECT_LT(fit, readings);
}

TEST(OffsetPlot, ResidualsNameWhatTheyShowAndNeedAFit)
{
    const std::string svg = svgOf(record(600), 800, 500, PlotKind::Residuals);
    EXPECT_NE(svg.find("offset minus the fit of module clock"), std::string::npos);
    EXPECT_NE(svg.find(">offset minus the fit (ms)<"), std::string::npos);
    RecordFile two;
    two.points = {{0, 0, true}, {1, 0, false}};
    TempDir dir;
    EXPECT_EQ(drawOffsetPlot(two, dir.file("r.png"), 800, 500, PlotKind::Residuals).error(),
              "no residuals without a fit: module clock: too few readings for a rate: 0 with a count, 3 in a row needed");
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.png")));
}

// Times near 1e12 s and offsets near 1e15 ms on a small image: the axes' labels, measured in the
// axes' own font, stand clear of each other and tell their ticks apart.
TEST(OffsetPlot, LongNumbersGetFewerTicks)
{
    RecordFile large = record(600);
    for (RecordPoint& point : large.points) {
        point.pcSeconds += 999'999'999'000;
        point.offsetMs += 999'999'999'000'000;
    }
    const QFontMetricsF metrics(QValueAxis().labelsFont());
    std::vector<SvgText> x, y;
    for (const SvgText& text : svgTexts(svgOf(large, 400, 300)))
        if (text.text.find_first_not_of("-0123456789.") == std::string::npos)
            (text.text.size() > 13 ? y : x).push_back(text);
    ASSERT_GE(x.size(), 2u);
    ASSERT_GE(y.size(), 2u);
    std::sort(x.begin(), x.end(), [](const SvgText& a, const SvgText& b) { return a.x < b.x; });
    std::sort(y.begin(), y.end(), [](const SvgText& a, const SvgText& b) { return a.y < b.y; });
    for (std::size_t i = 1; i < x.size(); ++i) {
        EXPECT_NE(x[i - 1].text, x[i].text);
        EXPECT_GE(x[i].x - x[i - 1].x, metrics.horizontalAdvance(QString::fromStdString(x[i - 1].text)))
            << x[i - 1].text << " runs into " << x[i].text;
    }
    for (std::size_t i = 1; i < y.size(); ++i) {
        EXPECT_NE(y[i - 1].text, y[i].text);
        EXPECT_GE(y[i].y - y[i - 1].y, metrics.height()) << y[i - 1].text << " over " << y[i].text;
    }
}

TEST(OffsetPlot, AWriteThatFailsLeavesNoImageAndSaysWhy)
{
    TempDir dir;
    const RecordFile twoHours = record(72'000);
    for (const char* name : {"drift.svg", "drift.png"}) {
        SCOPED_TRACE(name);
        Result<> drawn;
        {
            FileSizeLimit full(4096);
            drawn = drawOffsetPlot(twoHours, dir.file(name), 1000, 600);
        }
        EXPECT_EQ(drawn.error().rfind("cannot write " + dir.file(name) + ": ", 0), 0u) << drawn.error();
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << "no cut image";
    }
    EXPECT_EQ(drawOffsetPlot(twoHours, dir.file("none/drift.png"), 1000, 600)
                  .error()
                  .rfind("cannot write " + dir.file("none/drift.png") + ": ", 0),
              0u);
    EXPECT_EQ(drawOffsetPlot(RecordFile{}, dir.file("empty.png"), 1000, 600).error(),
              "the record holds no reading with an offset");
}

} // namespace
