// The help window on the offscreen platform's screen, at scale 1 and (a CTest run of its own) 2.
#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

#include "TempDir.h"
#include "app/HelpViewer.h"

TEST(HelpViewerTest, OpensWholeOnTheScreenAtItsSizeOrTheScreensRoom)
{
    // The page has 200 paragraphs, far more than 420 pixels of height can show, so the scroll bar
    // check at the end has something to scroll.
    TempDir dir;
    std::string page = "<html><body>";
    for (int line = 0; line < 200; ++line)
        page += "<p>line " + std::to_string(line) + "</p>";
    writeFile(dir.file("qx580.hlp"), page + "</body></html>");
    QWidget owner;
    // Parented to owner, so Qt deletes the viewer with owner at the end of the test.
    auto* viewer = new HelpViewer(&owner);
    viewer->showContents(QString::fromStdString(dir.file("qx580.hlp")));
    ASSERT_TRUE(viewer->isVisible());
    const QRect room = viewer->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(viewer->frameGeometry()))
        << viewer->width() << "x" << viewer->height() << " on " << room.width() << "x" << room.height();
    // At scale 1 the 480x420 fits the room, while at scale 2 boundedTo cuts each direction to the
    // smaller room.
    EXPECT_EQ(viewer->size(), QSize(480, 420).boundedTo(room.size()));
    auto* scroll = viewer->findChild<QTextBrowser*>("HelpBrowser")->verticalScrollBar();
    EXPECT_TRUE(scroll->isVisible() && scroll->maximum() > 0) << "a long page scrolls within the window";
}
