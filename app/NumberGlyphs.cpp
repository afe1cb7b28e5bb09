// NumberGlyphs: one look-up of each glyph when the font is set, then plain sums and one glyph run.
#include "app/NumberGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <cmath>

namespace {
// The order must match slot(): the ten digits at 0 to 9, "." at 10, "-" at 11; its length equals
// Characters.
const QString Held = QStringLiteral("0123456789.-");
} // namespace

NumberGlyphs::NumberGlyphs(const QFont& font) : font_(QRawFont::fromFont(font))
{
    // Every early return in the constructor leaves usable_ false, so only a font passing all
    // checks is used.
    if (!font_.isValid())
        return;
    const QList<quint32> glyphs = font_.glyphIndexesForString(Held);
    const QList<QPointF> advances = font_.advancesForGlyphIndexes(glyphs);
    if (glyphs.size() != Characters || advances.size() != Characters)
        return;
    // The shaper's own widths are the measure: every character alone, and every ordered pair, which
    // shows any kerning between them. Where one differs, shaped text serves instead.
    const QFontMetricsF metrics(font);
    QString pairs;
    qreal pairsWidth = 0;
    for (int i = 0; i < Characters; ++i) {
        // Glyph index 0 is the font's missing glyph, so a character the font lacks disqualifies
        // it, as does any raw advance that differs from the shaped one.
        if (glyphs[i] == 0 || metrics.horizontalAdvance(Held[i]) != advances[i].x())
            return;
        glyphs_[i] = glyphs[i];
        advances_[i] = advances[i].x();
        // All 144 ordered pairs are joined into one string, whose shaped width is compared with
        // the plain sum of advances, within 1e-6.
        for (int j = 0; j < Characters; ++j) {
            pairs += Held[i];
            pairs += Held[j];
            pairsWidth += advances[i].x() + advances[j].x();
        }
    }
    if (std::abs(metrics.horizontalAdvance(pairs) - pairsWidth) > 1e-6)
        return;
    ascent_ = metrics.ascent();
    // Rounded up to whole pixels; draw() centres this height in the rectangle.
    lineHeight_ = std::ceil(metrics.ascent() + metrics.descent());
    usable_ = true;
}

// Callers must check holds() first, since width() and draw() index the arrays with the result and
// -1 would fall outside them.
int NumberGlyphs::slot(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c == u'.')
        return 10;
    if (c == u'-')
        return 11;
    return -1;
}

bool NumberGlyphs::holds(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (slot(c) < 0)
            return false;
    return true;
}

qreal NumberGlyphs::width(const QString& text) const
{
    qreal sum = 0;
    for (const QChar c : text)
        sum += advances_[slot(c)];
    return sum;
}

void NumberGlyphs::draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) const
{
    if (text.isEmpty())
        return;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        const int i = slot(c);
        glyphs.append(glyphs_[i]);
        // Positions are relative to the run's origin, with y 0 on the baseline.
        positions.append({x, 0});
        x += advances_[i];
    }
    QGlyphRun run;
    run.setRawFont(font_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // Any alignment without AlignRight draws from the left edge; at x 10, width 100 and a text
    // advance of 40, right alignment starts at 70.
    const qreal left = alignment & Qt::AlignRight ? rect.x() + rect.width() - x : rect.x();
    // With y 0, height 20, lineHeight_ 15 and ascent_ 12, the baseline falls at 2.5 + 12 = 14.5.
    const qreal baseline = rect.y() + (rect.height() - lineHeight_) / 2 + ascent_;
    painter.drawGlyphRun({left, baseline}, run);
}
