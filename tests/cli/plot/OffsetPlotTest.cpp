// OffsetPlot: the image of a record: its size, the title's start and rate, round ticks, and writes that fail.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "cli/RecordText.h"
#include "cli/plot/OffsetPlot.h"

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
    ASSERT_EQ(drawOffsetPlot(record(6000), dir.file("drift.png"), 640, 400), "");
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
    ASSERT_EQ(drawOffsetPlot(small, dir.file("small.svg"), 1000, 600), "");
    ASSERT_EQ(drawOffsetPlot(large, dir.file("large.svg"), 1000, 600), "");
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

TEST(OffsetPlot, AWriteThatFailsLeavesNoImageAndSaysWhy)
{
    TempDir dir;
    const RecordFile twoHours = record(72'000);
    for (const char* name : {"drift.svg", "drift.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        {
            FileSizeLimit full(4096);
            error = drawOffsetPlot(twoHours, dir.file(name), 1000, 600);
        }
        EXPECT_EQ(error.rfind("cannot write " + dir.file(name) + ": ", 0), 0u) << error;
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << "no cut image";
    }
    EXPECT_EQ(drawOffsetPlot(twoHours, dir.file("none/drift.png"), 1000, 600).rfind("cannot write " + dir.file("none/drift.png") + ": ", 0), 0u);
    EXPECT_EQ(drawOffsetPlot(RecordFile{}, dir.file("empty.png"), 1000, 600), "the record holds no reading with an offset");
}

} // namespace
