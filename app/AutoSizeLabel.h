// AutoSizeLabel: a label that sizes itself to its text and keeps its left or, right-aligned, its right edge.
#pragma once

#include <QLabel>

class AutoSizeLabel final : public QLabel {
    Q_OBJECT
public:
    AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent);

    void setCaption(const QString& text);

private:
    int anchorX_; // the left edge, or the right edge of a right-aligned label
};
