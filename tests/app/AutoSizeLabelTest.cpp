// AutoSizeLabel against a plain QLabel: the same size and the same pixels, and a new text repaints the
// label alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/AutoSizeLabel.h"

namespace {

// Builds the label font of the window. The sans-serif style hint lets font matching fall back to a
// sans-serif face when the named family is missing, so both panels of each comparison resolve to
// the same face either way.
QFont windowFont(bool bold)
{
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

// A panel on a client area, as the window lays its labels out.
struct Panel {
    // Each label in the tests is a child of the frame, so every rectangle given to a label is in
    // frame coordinates. The frame is a sunken panel at (8, 8) on a 200 by 40 client.
    explicit Panel(const QFont& font)
    {
        // The client fills its own background, so the grabbed images hold the palette's colour
        // under the labels and two panels built alike start out pixel for pixel equal.
        client.setAutoFillBackground(true);
        client.setFont(font);
        client.resize(200, 40);
        frame = new QFrame(&client);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setGeometry(8, 8, 180, 24);
    }
    // Grabs the whole client, frame included, so a difference anywhere on it fails the comparison.
    QImage image() { return client.grab().toImage(); }

    QWidget client;
    QFrame* frame;
};

// Counts the paint and layout-request events delivered to one widget. The filter returns false, so
// each event still reaches the widget and counting does not change what it does.
class EventCounter : public QObject {
public:
    explicit EventCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        layoutRequests += event->type() == QEvent::LayoutRequest;
        return false;
    }
    int paints = 0;
    int layoutRequests = 0;
};

} // namespace

TEST(AutoSizeLabel, SameWidthAndPixelsAsAPlainLabel)
{
    // This is the rectangle the window's layout gives the value label: it starts at x 88 and is 32
    // wide, so its right edge is pixel 119.
    const QRect laidOut(88, 4, 32, 13);
    for (const bool bold : {false, true})
        for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight})
            for (const char* text : {"0", "4294967295", "42949.7", "-86385.0", "-0.0", "1.1", "Label9", ""}) {
                const QString caption = QString::fromUtf8(text);
                Panel ours(windowFont(bold));
                // The label starts with the text "Label9" and only then gets the caption, so the
                // size after setCaption is what is checked.
                auto* label = new AutoSizeLabel("Label9", laidOut, alignment, ours.frame);
                label->setCaption(caption);

                Panel plain(windowFont(bold));
                auto* reference = new QLabel(caption, plain.frame);
                // as wide as a plain label sizes itself for the text, from the drawn edge; an empty text
                // takes no room, where a plain label keeps some
                const int width = caption.isEmpty() ? 0 : reference->sizeHint().width();
                // Right alignment keeps the right edge at laidOut.right() + 1 = 120. A text 45
                // wide therefore starts at 75, and an empty one at 120 with width 0. Left
                // alignment keeps x at 88 whatever the width.
                const int left = alignment & Qt::AlignRight ? laidOut.right() + 1 - width : laidOut.left();
                EXPECT_EQ(label->geometry(), QRect(left, laidOut.y(), width, laidOut.height()))
                    << text << (bold ? " bold" : "");

                // The reference gets the same alignment, centred vertically, and the label's own
                // geometry, so any pixel difference comes from how the text is drawn.
                reference->setAlignment(alignment | Qt::AlignVCenter);
                reference->setGeometry(label->geometry());
                EXPECT_EQ(ours.image(), plain.image()) << text << (bold ? " bold" : "") << " aligned " << alignment;
            }
}

TEST(AutoSizeLabel, OverlappingLabelsShowThroughEachOtherAsPlainLabelsDo)
{
    Panel ours(windowFont(false));
    auto* caption = new AutoSizeLabel("Internal time [s]", {8, 4, 71, 13}, Qt::AlignLeft, ours.frame);
    auto* value = new AutoSizeLabel("Label9", {88, 4, 32, 13}, Qt::AlignRight, ours.frame);
    value->setCaption("123456.7");
    // The caption, laid out from 8 to 78, and the value, laid out from 88 to 119, overlap only
    // after resizing for their texts. Without the overlap the image comparison would prove nothing
    // about it.
    ASSERT_TRUE(caption->geometry().intersects(value->geometry()));

    Panel plain(windowFont(false));
    // The references are created in the same order as the labels, so in both panels the later
    // sibling lies on top.
    for (const AutoSizeLabel* label : {caption, value}) {
        auto* reference = new QLabel(label->text(), plain.frame);
        reference->setAlignment(label->alignment());
        reference->setGeometry(label->geometry());
    }
    EXPECT_EQ(ours.image(), plain.image());
}

TEST(AutoSizeLabel, ANewTextRepaintsTheLabelAloneWithoutALayoutRequestAndTheSameTextNothing)
{
    Panel panel(windowFont(false));
    auto* label = new AutoSizeLabel("Label3", {88, 4, 32, 13}, Qt::AlignRight, panel.frame);
    auto* neighbour = new AutoSizeLabel("Counter:", {8, 4, 40, 13}, Qt::AlignLeft, panel.frame);
    label->setCaption("1230000");
    panel.client.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.client));
    // The counters are installed only after the window is exposed, so the paints of the first show
    // are not counted.
    EventCounter labelEvents(label), frameEvents(panel.frame), neighbourEvents(neighbour), clientEvents(&panel.client);

    label->setCaption("1240000");
    QApplication::processEvents();
    EXPECT_EQ(label->text(), "1240000");
    EXPECT_EQ(labelEvents.paints, 1);
    // No paint on the frame, the neighbour or the client shows that the new text is drawn by the
    // label alone over its own rectangle.
    EXPECT_EQ(frameEvents.paints + neighbourEvents.paints + clientEvents.paints, 0) << "the label paints its own background";
    EXPECT_EQ(frameEvents.layoutRequests, 0);

    label->setCaption("1240000");
    QApplication::processEvents();
    EXPECT_EQ(labelEvents.paints, 1) << "an unchanged text is not painted again";
}
