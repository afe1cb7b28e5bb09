// AutoSizeLabel: a label that sizes itself to its text and keeps its left or, right-aligned, its right edge.
#pragma once

#include <QLabel>

#include "app/NumberGlyphs.h"

class AutoSizeLabel final : public QLabel {
    Q_OBJECT
public:
    AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent);

    void setCaption(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitText();
    void setPlace(QRect place);
    // Each label on the same parent decides afresh whether it may paint its own background.
    void refreshOpacity();
    void takeOpacity();

    int anchorX_; // the left edge, or the right edge of a right-aligned label
    NumberGlyphs numbers_;
};
