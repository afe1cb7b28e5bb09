// WindowFit: each axis fitted on its own, the length shrunk to the room and then the start moved into it,
// on the room of the screen the window is on.
#include "app/WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

struct Span {
    int start;
    int length; // of the inner part
};

Span fitSpan(int start, int inner, int frame, int roomStart, int roomLength)
{
    const int length = std::max(1, std::min(inner, roomLength - frame));
    const int end = roomStart + roomLength - (length + frame);
    return {std::max(roomStart, std::min(start, end)), length};
}

} // namespace

ScreenFit fitOnScreen(ScreenPoint place, ScreenSize inner, ScreenSize frame, ScreenRect room)
{
    const Span x = fitSpan(place.x, inner.width, frame.width, room.topLeft.x, room.size.width);
    const Span y = fitSpan(place.y, inner.height, frame.height, room.topLeft.y, room.size.height);
    return {{x.start, y.start}, {x.length, y.length}};
}

WindowFit::WindowFit(QWidget* window, std::function<QSize(QSize frame)> wanted, bool placedByQt)
    : QObject(window), window_(window), wanted_(std::move(wanted)), placedByQt_(placedByQt)
{
    window_->installEventFilter(this);
}

void WindowFit::fit()
{
    const QScreen* screen = window_->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize inner = wanted_(frame_);
    const QPoint place = window_->pos(); // a window's position is its frame's corner
    const ScreenFit fitted = fitOnScreen({place.x(), place.y()}, {inner.width(), inner.height()},
                                         {frame_.width(), frame_.height()},
                                         {{room.x(), room.y()}, {room.width(), room.height()}});
    window_->resize(fitted.inner.width, fitted.inner.height);
    const bool placed = window_->testAttribute(Qt::WA_Moved) || window_->isVisible();
    if (placed && QPoint(fitted.place.x, fitted.place.y) != place)
        window_->move(fitted.place.x, fitted.place.y);
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
        takeFrame();
    return QObject::eventFilter(watched, event);
}

void WindowFit::takeFrame()
{
    const QSize frame = window_->frameGeometry().size() - window_->size();
    // a frame of less than nothing is a moment of Qt's placing, not the window manager's frame
    if (framed_ || frame.isNull() || frame.width() < 0 || frame.height() < 0 || !window_->isVisible())
        return;
    framed_ = true;
    frame_ = frame;
    if (!placedByQt_)
        fit();
}
