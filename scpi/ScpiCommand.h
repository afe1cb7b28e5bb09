// ScpiCommand: one row of an instrument's command table: a header in SCPI's notation and its handler.
#pragma once

#include <functional>
#include <string_view>

class ScpiCall;
using ScpiHandler = std::function<void(ScpiCall&)>;

// For a row whose handler reaches the instrument's hardware, which may keep it waiting (a port that
// another program holds), so that a server runs it apart from the clients that need none.
inline constexpr bool ReachesDevice = true;

// `header` is written as the manual writes it, so that a search for it finds its row: the long form with
// the short form's letters in capitals, optional nodes in brackets, a query ending in "?"
// ("MEASure:COUNt?", "[SENSe:]TOTalize:CLEar", "INITiate[:IMMediate]").
struct ScpiCommand {
    std::string_view header;
    ScpiHandler handler;
    bool reachesDevice = false;
};
