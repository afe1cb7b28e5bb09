// WindowFit: keeps a top-level window at the size it asks for and whole on its screen, frame included.
#pragma once

#include <QObject>
#include <QSize>
#include <functional>

class QWidget;

// The fit itself, without Qt, in the device-independent pixels of the screen as the window system gives them.
struct ScreenSize {
    int width = 0;
    int height = 0;
    bool operator==(const ScreenSize&) const = default;
};
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};
struct ScreenRect {
    ScreenPoint topLeft;
    ScreenSize size;
};

struct ScreenFit {
    ScreenPoint place; // of the frame's outer corner
    ScreenSize inner;  // the window without the frame
    bool operator==(const ScreenFit&) const = default;
};

// The wanted inner size, made smaller where it and the frame would not fit into the room (the screen
// less its panels); the wanted place where the whole window fits there, else moved up and left just
// enough, and never above or left of the room, so that the title bar stays within reach.
ScreenFit fitOnScreen(ScreenPoint place, ScreenSize inner, ScreenSize frame, ScreenRect room);

// The frame and title bar that the window manager adds are known only once it has framed the shown
// window; the window is then fitted once more, and the user's own moves and resizes are left alone. So
// is a window that Qt places where the user told it (-geometry): Qt moves it about as the window manager
// frames it, and a resize then would leave it elsewhere.
class WindowFit final : public QObject {
    Q_OBJECT
public:
    // `wanted` gives the window's inner size for a frame of the given size (empty until it is known).
    // `placedByQt`: Qt places and sizes the shown window as the user told it.
    WindowFit(QWidget* window, std::function<QSize(QSize frame)> wanted, bool placedByQt = false);

    // Sizes the window now, and moves it where it would leave the screen: a window that was placed by
    // the program or is shown; the window manager places the others, and does so on the screen.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeFrame();

    QWidget* window_;
    std::function<QSize(QSize)> wanted_;
    QSize frame_{0, 0}; // until the window manager has framed the window
    bool placedByQt_;
    bool framed_ = false;
};
