// ScreenFit: the size and place at which a window opens whole on its screen, frame and title bar too.
#pragma once

// In the device-independent pixels of the screen, as the window system gives them.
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
