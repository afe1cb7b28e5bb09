// AutoSizeLabel: width from the font's advance of the text, height as placed.
#include "app/AutoSizeLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

AutoSizeLabel::AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), laidOut_(laidOut), laidOutText_(text)
{
    setTextFormat(Qt::PlainText);
    setAlignment(alignment | Qt::AlignVCenter);
    place(laidOut);
    setCaption(text);
}

void AutoSizeLabel::setCaption(const QString& text)
{
    setText(text);
    if (!accessiblePrefix_.isEmpty())
        setAccessibleName(accessiblePrefix_ + text);
    fitText();
}

void AutoSizeLabel::setAccessiblePrefix(const QString& prefix)
{
    accessiblePrefix_ = prefix;
    setAccessibleName(prefix + text());
}

double AutoSizeLabel::growth() const
{
    const QFontMetricsF metrics(font());
    return std::max(metrics.horizontalAdvance(laidOutText_) / laidOut_.width(), metrics.height() / laidOut_.height());
}

void AutoSizeLabel::place(QRect scaledPlace)
{
    anchorX_ = alignment() & Qt::AlignRight ? scaledPlace.right() + 1 : scaledPlace.left();
    setGeometry(scaledPlace);
    fitText();
}

void AutoSizeLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void AutoSizeLabel::fitText()
{
    // the wider of the exact width rounded up and the laid-out line's width, so no pixel column is cut off
    const int width = std::max(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))),
                               fontMetrics().size(Qt::TextSingleLine, text()).width());
    const int left = alignment() & Qt::AlignRight ? anchorX_ - width : anchorX_;
    setGeometry(left, y(), width, height());
}
