// WindowFit: where a window opens, each row a window, its frame and a screen's room; then on the
// offscreen platform's screen (800x600, half that in each direction at scale 2): a window's wanted size
// and place, or the room of the screen where they would leave it.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <ostream>

#include "app/WindowFit.h"

namespace {

// The place is the top-left of the framed window, the inner size excludes the frame, and the frame
// adds its width and height. For example, 754 + 268 + 2 = 1024 touches the right edge of the
// screen.
struct FitCase {
    const char* name;
    ScreenPoint place;
    ScreenSize inner;
    ScreenSize frame;
    ScreenRect room;
    ScreenFit expected;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.name; }

class FitOnScreenCases : public ::testing::TestWithParam<FitCase> {};

// The frame adds 2 px in width and 23 px in height.
constexpr ScreenSize Openbox{2, 23}; // a frame with a title bar
constexpr ScreenRect Screen{{0, 0}, {1024, 768}};

} // namespace

TEST_P(FitOnScreenCases, WholeWindowOnTheRoom)
{
    const FitCase& c = GetParam();
    const ScreenFit fitted = fitOnScreen(c.place, c.inner, c.frame, c.room);
    EXPECT_EQ(fitted.place.x, c.expected.place.x);
    EXPECT_EQ(fitted.place.y, c.expected.place.y);
    EXPECT_EQ(fitted.inner.width, c.expected.inner.width);
    EXPECT_EQ(fitted.inner.height, c.expected.inner.height);
    // The outer edges of the framed window: place plus inner size plus frame.
    const int right = fitted.place.x + fitted.inner.width + c.frame.width;
    const int bottom = fitted.place.y + fitted.inner.height + c.frame.height;
    // These bounds are checked only when the room is larger than the frame. Otherwise no inner
    // size of at least 1x1 could fit, as the last row shows.
    if (c.room.size.width > c.frame.width && c.room.size.height > c.frame.height) {
        EXPECT_GE(fitted.place.x, c.room.topLeft.x);
        EXPECT_GE(fitted.place.y, c.room.topLeft.y);
        EXPECT_LE(right, c.room.topLeft.x + c.room.size.width);
        EXPECT_LE(bottom, c.room.topLeft.y + c.room.size.height);
    }
}

// Traces: at 900 the window moves to 1024 - 268 - 2 = 754. In the 512x384 room the height shrinks
// to 384 - 23 = 361 at y 0, and x moves from 100 to 512 - 482 = 30. With no frame yet, a height of
// 900 becomes 768. A room of exactly 2x23 gives a 1x1 window at its top-left.
INSTANTIATE_TEST_SUITE_P(Table, FitOnScreenCases, ::testing::Values(
    FitCase{"FitsAtItsPlace", {319, 133}, {268, 230}, Openbox, Screen, {{319, 133}, {268, 230}}},
    FitCase{"TouchesTheRightEdge", {754, 0}, {268, 230}, Openbox, Screen, {{754, 0}, {268, 230}}},
    FitCase{"OverTheRightEdgeMovesLeft", {900, 133}, {268, 230}, Openbox, Screen, {{754, 133}, {268, 230}}},
    FitCase{"BelowTheBottomMovesUp", {319, 700}, {268, 230}, Openbox, Screen, {{319, 515}, {268, 230}}},
    FitCase{"LeftOfAndAboveTheRoomMovesIn", {-50, -10}, {268, 230}, Openbox, Screen, {{0, 0}, {268, 230}}},
    // the help window at scale 2 on a 1024x768 screen, whose room is then 512x384
    FitCase{"TallerThanTheRoomShrinksToIt", {100, 100}, {480, 420}, Openbox, {{0, 0}, {512, 384}},
            {{30, 0}, {480, 361}}},
    FitCase{"WiderAndTallerShrinksBoth", {0, 0}, {2000, 2000}, Openbox, Screen, {{0, 0}, {1022, 745}}},
    FitCase{"APanelAboveTheRoom", {0, 0}, {268, 230}, Openbox, {{0, 32}, {1024, 736}}, {{0, 32}, {268, 230}}},
    FitCase{"ASecondScreenToTheRight", {1100, 50}, {268, 230}, Openbox, {{1024, 0}, {1280, 1024}},
            {{1100, 50}, {268, 230}}},
    FitCase{"OnTheFirstScreenOfTheSecondsRoom", {10, 10}, {268, 230}, Openbox, {{1024, 0}, {1280, 1024}},
            {{1024, 10}, {268, 230}}},
    FitCase{"FrameNotYetKnown", {319, 133}, {480, 900}, {0, 0}, Screen, {{319, 0}, {480, 768}}},
    FitCase{"RoomNoLargerThanTheFrame", {5, 5}, {268, 230}, Openbox, {{0, 0}, {2, 23}}, {{0, 0}, {1, 1}}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

namespace {

// fitTo's size callback ignores its argument and returns wanted_ every time, so changing wanted_
// changes what the next fit() asks for.
class WindowFitTest : public ::testing::Test {
protected:
    QRect room() const { return window.screen()->availableGeometry(); }
    WindowFit* fitTo(QSize wanted)
    {
        wanted_ = wanted;
        return new WindowFit(&window, [this](QSize) { return wanted_; });
    }

    QWidget window;
    QSize wanted_;
};

} // namespace

TEST_F(WindowFitTest, KeepsThePlaceAndSizeThatFit)
{
    // At 20,30 a 200x150 window fits the offscreen room at both scales, so neither its place nor
    // its size changes.
    window.move(20, 30);
    fitTo({200, 150})->fit();
    window.show();
    EXPECT_EQ(window.pos(), QPoint(20, 30));
    EXPECT_EQ(window.size(), QSize(200, 150));
}

TEST_F(WindowFitTest, MovesAPlacedWindowUpAndLeftJustEnough)
{
    // right() is the last pixel, so the window's left edge is 100 px from the room's right edge,
    // and its top is 50 px above the bottom. The window moves only until its frame's bottom-right
    // meets the room's corner.
    window.move(room().right() - 99, room().bottom() - 49);
    fitTo({200, 150})->fit();
    window.show();
    EXPECT_EQ(window.frameGeometry().bottomRight(), room().bottomRight());
    EXPECT_EQ(window.size(), QSize(200, 150));
}

TEST_F(WindowFitTest, ShrinksAWindowLargerThanItsRoom)
{
    window.move(room().topLeft() + QPoint(10, 10));
    // Too large in both directions, the window shrinks until its frame is exactly the room.
    fitTo({2000, 2000})->fit();
    window.show();
    EXPECT_EQ(window.frameGeometry(), room());
}

TEST_F(WindowFitTest, LeavesTheWindowManagerToPlaceAWindowTheProgramDidNotPlace)
{
    // Without move(), fit() changes only the size: the width is cut to the room's width and the
    // height of 150 is kept.
    fitTo({2000, 150})->fit();
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved)) << "not moved, so the window manager places it";
    EXPECT_EQ(window.size(), QSize(room().width(), 150));
}

TEST_F(WindowFitTest, FitsAgainForANewWantedSize)
{
    window.move(room().topLeft());
    WindowFit* fit = fitTo({200, 150});
    fit->fit();
    window.show();
    wanted_ = {300, 5000}; // as after the font grew
    // Fitting again on a shown window keeps the width of 300 and cuts the height so the frame
    // fills the room's height.
    fit->fit();
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(window.frameGeometry().height(), room().height());
    EXPECT_TRUE(room().contains(window.frameGeometry()));
}
