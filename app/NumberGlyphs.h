// NumberGlyphs: the glyphs of the digits, "." and "-" in one font, so that a number's width and drawing
// need no text shaping.
#pragma once

#include <QRawFont>
#include <QString>
#include <array>

class QPainter;
class QRect;

class NumberGlyphs {
public:
    // Takes the font's glyphs; usable() is false where its digits kern or differ from shaped text.
    explicit NumberGlyphs(const QFont& font);

    // Whether `text` is one or more of the characters held here, so that width() and draw() can serve it.
    static bool holds(const QString& text);
    bool usable() const { return usable_; }
    // The advance of the whole text, as QFontMetricsF::horizontalAdvance gives it.
    qreal width(const QString& text) const;
    // Draws the text in `rect` on one line, vertically centred and aligned left or right, with the
    // painter's pen, the same pixels as QPainter::drawText(rect, alignment | Qt::AlignVCenter, text).
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) const;

private:
    static int slot(QChar c);

    static constexpr int Characters = 12; // "0" to "9", ".", "-"
    QRawFont font_;
    std::array<quint32, Characters> glyphs_{};
    std::array<qreal, Characters> advances_{};
    qreal ascent_ = 0;
    qreal lineHeight_ = 0;
    bool usable_ = false;
};
