// WindowFit on the offscreen platform's screen (800x600, half that in each direction at scale 2): a
// window's wanted size and place, or the room of the screen where they would leave it.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include "app/WindowFit.h"

namespace {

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
    window.move(20, 30);
    fitTo({200, 150})->fit();
    window.show();
    EXPECT_EQ(window.pos(), QPoint(20, 30));
    EXPECT_EQ(window.size(), QSize(200, 150));
}

TEST_F(WindowFitTest, MovesAPlacedWindowUpAndLeftJustEnough)
{
    window.move(room().right() - 99, room().bottom() - 49);
    fitTo({200, 150})->fit();
    window.show();
    EXPECT_EQ(window.frameGeometry().bottomRight(), room().bottomRight());
    EXPECT_EQ(window.size(), QSize(200, 150));
}

TEST_F(WindowFitTest, ShrinksAWindowLargerThanItsRoom)
{
    window.move(room().topLeft() + QPoint(10, 10));
    fitTo({2000, 2000})->fit();
    window.show();
    EXPECT_EQ(window.frameGeometry(), room());
}

TEST_F(WindowFitTest, LeavesTheWindowManagerToPlaceAWindowTheProgramDidNotPlace)
{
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
    fit->fit();
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(window.frameGeometry().height(), room().height());
    EXPECT_TRUE(room().contains(window.frameGeometry()));
}
