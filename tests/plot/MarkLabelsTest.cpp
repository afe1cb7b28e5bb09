// MarkLabels: labels of marks in rows, none over another, inside the plot, and left out only where no row has room.
#include <gtest/gtest.h>

#include "plot/MarkLabels.h"

namespace {

TEST(MarkLabels, RowsKeepLabelsApartAndInsideThePlot)
{
    // over [100, 900], 4 pixels apart; 40 pixels wide each
    const std::vector<MarkLabel> labels{{300, 40}, {500, 40}, {505, 40}, {510, 40}, {880, 40}, {502, 40}, {110, 40}};
    const auto placed = placeMarkLabels(labels, 100, 900, 3, 4);
    ASSERT_EQ(placed.size(), labels.size());
    EXPECT_EQ(placed[0].row, 0);
    EXPECT_EQ(placed[0].left, 280) << "centred on its line";
    EXPECT_EQ(placed[4].left, 860) << "moved inside at the right";
    EXPECT_EQ(placed[6].left, 100) << "and at the left";
    // four at about 500: three rows in the order of their lines, and the last without a label
    EXPECT_EQ(placed[1].row, 0);
    EXPECT_EQ(placed[5].row, 1);
    EXPECT_EQ(placed[2].row, 2);
    EXPECT_EQ(placed[3].row, -1);
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b)
            if (placed[a].row >= 0 && placed[a].row == placed[b].row) {
                SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
                EXPECT_TRUE(placed[a].left + labels[a].width + 4 <= placed[b].left ||
                            placed[b].left + labels[b].width + 4 <= placed[a].left);
            }
}

TEST(MarkLabels, NoRowsNoLabels)
{
    const auto placed = placeMarkLabels({{300, 40}}, 100, 900, 0, 4);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].row, -1);
}

} // namespace
