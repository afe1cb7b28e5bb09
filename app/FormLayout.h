// FormLayout: the window's layout as drawn, scaled by one factor to the font the window uses.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class AutoSizeLabel;
class QWidget;

// The positions and sizes were drawn for an 8-point bitmap font at 96 dpi. The captions' laid-out widths
// are that font's text widths, so the ratio of each caption's width in the font in use to its laid-out
// width tells how much bigger everything must be; the largest ratio, never below 1, scales every place.
// Qt already multiplies these device-independent pixels by the screen's device pixel ratio.
class FormLayout {
public:
    void add(QWidget* widget, QRect laidOut);
    void add(AutoSizeLabel* label);

    // The factor for the fonts that the labels have now.
    double factor() const;
    // Puts every control at its laid-out place times the factor.
    void apply(double factor) const;

    // Scaled by edges, so that neighbours keep their gaps and a control's right edge lands where its
    // neighbour's left edge does when they touch as drawn.
    static QRect scaled(QRect laidOut, double factor);
    static QSize scaled(QSize laidOut, double factor);

private:
    struct Placed {
        QWidget* widget;
        QRect laidOut;
    };
    std::vector<Placed> widgets_;
    std::vector<AutoSizeLabel*> labels_;
};
