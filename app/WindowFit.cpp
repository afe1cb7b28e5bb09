// WindowFit: the window's geometry from ScreenFit, on the room of the screen the window is on.
#include "app/WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "app/ScreenFit.h"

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
