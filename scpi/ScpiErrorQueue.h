// ScpiErrorQueue: one client's queue of errors, oldest first, read by SYSTem:ERRor[:NEXT]?.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class ScpiErrorQueue {
public:
    static constexpr std::size_t Capacity = 16;
    // An entry's whole string stays below the 255 characters that SCPI allows it.
    static constexpr std::size_t DetailLimit = 160;

    // `detail` follows the standard text after a ";". When the queue is full, its newest entry becomes
    // -350 "Queue overflow" and this error, and later ones until there is room, are lost.
    void push(int code, std::string_view detail = {});
    // The oldest entry as SCPI's response, code and quoted text ("-113,\"Undefined header;FOO\""), taken
    // off the queue; 0,"No error" when it is empty.
    std::string next();
    // Every entry in the order of next(), comma-separated, and the queue empty; 0,"No error" when it was.
    std::string all();
    std::size_t count() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        int code;
        std::string detail;
    };
    static std::string response(const Entry& entry);

    std::deque<Entry> entries_;
};
