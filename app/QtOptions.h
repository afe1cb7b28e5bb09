// QtOptions: the options that every Qt program takes, which the window hands on to Qt unread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// One of Qt's options at the front of a command line, as QApplication and its X platform read it: with
// one dash or two, its value in the next argument, or after "=" for the few that Qt reads so.
struct QtOption {
    std::size_t length = 0; // the arguments it spans: 1 or 2; 0 where the first argument is none of Qt's
    std::string_view name;  // without its dashes and value: "platform"
    bool valueMissing = false; // it takes a value and the command line ends before one
};

QtOption readQtOption(std::span<const std::string> arguments);
