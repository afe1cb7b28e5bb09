// AutoSizeLabel: a label that sizes itself to its text and keeps its left or, right-aligned, its right edge.
#pragma once

#include <QLabel>
#include <optional>

#include "app/NumberGlyphs.h"

class AutoSizeLabel final : public QLabel {
    Q_OBJECT
public:
    // `laidOut` is the place drawn for the layout's font, whose width is that font's width of `text`.
    AutoSizeLabel(const QString& text, QRect laidOut, Qt::Alignment alignment, QWidget* parent);

    void setCaption(const QString& text);
    // A screen reader names a value by its caption: "Counter: 740065".
    void setAccessiblePrefix(const QString& prefix);
    // The prefix and the text, or null for a label without a prefix.
    QString accessibleValueName() const;

    QRect laidOut() const { return laidOut_; }
    // How much wider (or taller) the label's own font draws the laid-out text than the layout's font did.
    double growth() const;
    // Takes the place given for the layout's place, anchored as laid out, sized to the text.
    void place(QRect scaledPlace);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The glyphs that draw `text`, or null where the label draws it itself.
    const NumberGlyphs* numbersFor(const QString& text);
    void fitText();
    void setPlace(QRect place);
    // Each label on the same parent decides afresh whether it may paint its own background.
    void refreshOpacity();
    void takeOpacity();

    const QRect laidOut_;
    const QString laidOutText_;
    QString accessiblePrefix_;
    int anchorX_; // the left edge, or the right edge of a right-aligned label
    std::optional<NumberGlyphs> numbers_; // taken from the font when a number first needs them
};
