// ScreenFit: each axis on its own: the length shrinks to the room, then the start moves into it.
#include "app/ScreenFit.h"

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
