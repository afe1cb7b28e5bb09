// AutoSizeLabel: width from the font's advance of the text, height as placed. Numbers, which change ten
// times a second, are measured and drawn from glyphs held for the font, without text shaping; a label
// that overlaps no sibling paints its own background, so that nothing beneath it repaints with it.
#include "app/AutoSizeLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

AutoSizeLabel::AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), laidOut_(laidOut), laidOutText_(text), numbers_(font())
{
    setTextFormat(Qt::PlainText);
    setAlignment(alignment | Qt::AlignVCenter);
    place(laidOut);
    setCaption(text);
}

void AutoSizeLabel::setCaption(const QString& text)
{
    if (text == this->text())
        return;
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
    setPlace(scaledPlace);
    fitText();
}

void AutoSizeLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        numbers_ = NumberGlyphs(font());
        fitText();
    }
}

void AutoSizeLabel::fitText()
{
    // the wider of the exact width rounded up and the laid-out line's width, so no pixel column is cut
    // off; for a number both are its advance rounded up
    const int width = numbers_.covers(text())
                          ? static_cast<int>(std::ceil(numbers_.width(text())))
                          : std::max(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))),
                                     fontMetrics().size(Qt::TextSingleLine, text()).width());
    const int left = alignment() & Qt::AlignRight ? anchorX_ - width : anchorX_;
    setPlace({left, y(), width, height()});
}

void AutoSizeLabel::setPlace(QRect place)
{
    if (place == geometry())
        return;
    // A fixed size tells the parent that no new text changes its layout, so a text change posts no
    // layout request to it.
    setFixedSize(place.size());
    move(place.topLeft());
    refreshOpacity();
}

void AutoSizeLabel::refreshOpacity()
{
    for (QObject* sibling : parent()->children())
        if (auto* label = qobject_cast<AutoSizeLabel*>(sibling))
            label->takeOpacity();
}

void AutoSizeLabel::takeOpacity()
{
    // Where labels overlap, both show through each other, so neither may cover the other's pixels.
    bool alone = true;
    for (const QObject* sibling : parent()->children())
        if (const auto* widget = qobject_cast<const QWidget*>(sibling))
            alone = alone && (widget == this || !widget->geometry().intersects(geometry()));
    setAttribute(Qt::WA_OpaquePaintEvent, alone);
}

void AutoSizeLabel::paintEvent(QPaintEvent* event)
{
    // The glyphs are taken at the font's own resolution; other pixel ratios draw through the label.
    const bool number = numbers_.covers(text()) && isEnabled() && devicePixelRatio() == 1;
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (number || opaque) {
        QPainter painter(this);
        if (opaque)
            painter.fillRect(event->rect(), palette().brush(backgroundRole()));
        if (number) {
            painter.setPen(palette().color(foregroundRole()));
            numbers_.draw(painter, contentsRect(), alignment(), text());
            return;
        }
    }
    QLabel::paintEvent(event);
}
