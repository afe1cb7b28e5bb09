// MarkLabels: first fit, left to right, each row keeping the right edge of its last label.
#include "plot/MarkLabels.h"

#include <algorithm>
#include <limits>
#include <numeric>

std::vector<PlacedLabel> placeMarkLabels(const std::vector<MarkLabel>& labels, double left, double right, int rows,
                                         double gap)
{
    // Each result stays at its label's own index, even though labels are placed in order of their
    // centres. A label that finds no row keeps row -1 and the area's left edge.
    std::vector<PlacedLabel> placed(labels.size(), PlacedLabel{left, -1});
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps labels with equal centres in their given order, so the earlier one
    // claims a row first.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return labels[a].centre < labels[b].centre; });
    // A negative row count gives no rows, so no label is placed. Starting each row at minus
    // infinity lets a row's first label fit wherever it falls.
    std::vector<double> rowEnds(static_cast<std::size_t>(std::max(rows, 0)), -std::numeric_limits<double>::infinity());
    for (const std::size_t i : order) {
        const double width = labels[i].width;
        // For example, with left 0, right 100, width 30 and centre 95, min(80, 70) is 70, so the
        // label ends at the right edge.
        const double at = std::max(left, std::min(labels[i].centre - width / 2, right - width));
        for (std::size_t row = 0; row < rowEnds.size(); ++row)
            if (at >= rowEnds[row] + gap) {
                placed[i] = {at, static_cast<int>(row)};
                rowEnds[row] = at + width;
                break;
            }
    }
    return placed;
}
