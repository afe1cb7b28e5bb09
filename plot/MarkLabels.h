// MarkLabels: the labels of a plot's Stops, Starts and Resets in rows at the top of its area, none over another.
#pragma once

#include <vector>

struct MarkLabel {
    // Where the label's line stands and how wide its text is, in pixels.
    double centre, width;
};

struct PlacedLabel {
    double left;
    // 0 the top row; -1 where no row had room: the mark's line and colour still show it.
    int row;
};

// Each label centred on its line where [left, right] allows, else moved inside; in the order of the
// lines, in the first of `rows` rows where it keeps `gap` clear of the labels already there.
std::vector<PlacedLabel> placeMarkLabels(const std::vector<MarkLabel>& labels, double left, double right, int rows,
                                         double gap);
