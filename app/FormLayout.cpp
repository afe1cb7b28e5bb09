// FormLayout: the scale factor from the captions and the scaled places of the controls.
#include "app/FormLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/AutoSizeLabel.h"

namespace {
// Rounds half away from zero, so an edge of 10 at factor 1.25 (12.5) lands on 13.
int scaledEdge(int edge, double factor) { return static_cast<int>(std::lround(edge * factor)); }
} // namespace

void FormLayout::add(QWidget* widget, QRect laidOut)
{
    // The widget goes to its unscaled place at once; apply() later moves it from this stored
    // rectangle.
    widgets_.push_back({widget, laidOut});
    widget->setGeometry(laidOut);
}

void FormLayout::add(AutoSizeLabel* label) { labels_.push_back(label); }

double FormLayout::factor() const
{
    // Starting at 1 keeps the layout from shrinking below its drawn size, and with no labels the
    // factor stays 1.
    double factor = 1.0;
    for (const AutoSizeLabel* label : labels_)
        factor = std::max(factor, label->growth());
    return factor;
}

void FormLayout::apply(double factor) const
{
    // Each call scales the stored laid-out rectangles, not the current geometry, so repeated calls
    // do not compound.
    for (const Placed& placed : widgets_)
        placed.widget->setGeometry(scaled(placed.laidOut, factor));
    for (AutoSizeLabel* label : labels_)
        label->place(scaled(label->laidOut(), factor));
}

QRect FormLayout::scaled(QRect laidOut, double factor)
{
    const int left = scaledEdge(laidOut.left(), factor);
    const int top = scaledEdge(laidOut.top(), factor);
    // Width and height come from scaled far edges: left 10, width 15 at 1.1 gives left 11, right
    // lround(27.5) = 28, width 17; a neighbour whose left edge is 25 also gets lround(27.5) = 28.
    return {left, top, scaledEdge(laidOut.left() + laidOut.width(), factor) - left,
            scaledEdge(laidOut.top() + laidOut.height(), factor) - top};
}

QSize FormLayout::scaled(QSize laidOut, double factor)
{
    return {scaledEdge(laidOut.width(), factor), scaledEdge(laidOut.height(), factor)};
}
