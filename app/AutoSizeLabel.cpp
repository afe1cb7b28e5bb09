// AutoSizeLabel: width from the font's advance of the text, height as placed. Numbers, which change ten
// times a second, are measured and drawn from glyphs held for the font, without text shaping; a label
// that overlaps no sibling paints its own background, so that nothing beneath it repaints with it.
#include "app/AutoSizeLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A value's name for a screen reader, made when the reader asks for it rather than at every new text;
// the label itself tells a listening reader that its name changed.
class ValueAccessible final : public QAccessibleWidget {
public:
    explicit ValueAccessible(AutoSizeLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? static_cast<const AutoSizeLabel*>(widget())->accessibleValueName()
                                         : QAccessibleWidget::text(kind);
    }
};

// Captions have no prefix and keep the toolkit's own label interface, buddy relation included.
QAccessibleInterface* valueAccessible(const QString& className, QObject* object)
{
    auto* label = className == QLatin1String("AutoSizeLabel") ? qobject_cast<AutoSizeLabel*>(object) : nullptr;
    return label && !label->accessibleValueName().isNull() ? new ValueAccessible(label) : nullptr;
}

} // namespace

AutoSizeLabel::AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), laidOut_(laidOut), laidOutText_(text)
{
    static const bool factoryInstalled = (QAccessible::installFactory(valueAccessible), true);
    Q_UNUSED(factoryInstalled);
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
    fitText();
}

void AutoSizeLabel::setAccessiblePrefix(const QString& prefix)
{
    accessiblePrefix_ = prefix;
    // An interface made while the label had no prefix is the plain label's: the next query makes the
    // value's own.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QString AutoSizeLabel::accessibleValueName() const
{
    return accessiblePrefix_.isEmpty() ? QString() : accessiblePrefix_ + text();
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
        numbers_.reset();
        fitText();
    }
}

const NumberGlyphs* AutoSizeLabel::numbersFor(const QString& text)
{
    // Most labels never show a number: only one that does takes the glyphs, which also keeps their
    // look-up out of the start-up.
    if (!NumberGlyphs::holds(text))
        return nullptr;
    if (!numbers_)
        numbers_.emplace(font());
    return numbers_->usable() ? &*numbers_ : nullptr;
}

void AutoSizeLabel::fitText()
{
    // the wider of the exact width rounded up and the laid-out line's width, so no pixel column is cut
    // off; for a number both are its advance rounded up
    const NumberGlyphs* numbers = numbersFor(text());
    const int width = numbers ? static_cast<int>(std::ceil(numbers->width(text())))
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
    const NumberGlyphs* numbers = isEnabled() && devicePixelRatio() == 1 ? numbersFor(text()) : nullptr;
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (numbers || opaque) {
        QPainter painter(this);
        if (opaque)
            painter.fillRect(event->rect(), palette().brush(backgroundRole()));
        if (numbers) {
            painter.setPen(palette().color(foregroundRole()));
            numbers->draw(painter, contentsRect(), alignment(), text());
            return;
        }
    }
    QLabel::paintEvent(event);
}
