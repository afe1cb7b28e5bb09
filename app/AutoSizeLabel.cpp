// AutoSizeLabel: width from the font's advance of the text, height as laid out.
#include "app/AutoSizeLabel.h"

AutoSizeLabel::AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), anchorX_(alignment & Qt::AlignRight ? laidOut.right() + 1 : laidOut.left())
{
    setAlignment(alignment | Qt::AlignVCenter);
    setGeometry(laidOut);
    setCaption(text);
}

void AutoSizeLabel::setCaption(const QString& text)
{
    setText(text);
    const int width = fontMetrics().horizontalAdvance(text);
    const int left = alignment() & Qt::AlignRight ? anchorX_ - width : anchorX_;
    setGeometry(left, y(), width, height());
}
