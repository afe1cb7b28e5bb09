// ScpiCall: one message unit as its handler sees it: the parameters, converted and checked, and the answer.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/ScpiMessage.h"
#include "scpi/ScpiNode.h"

class ScpiSession;

// What a numeric parameter may be, and what MINimum, MAXimum and DEFault stand for.
struct ScpiRange {
    double minimum;
    double maximum;
    double fallback;
};

// A suffix that a numeric parameter takes, and the factor to its value's unit: {"MS", 1e-3}.
struct ScpiSuffix {
    std::string_view suffix;
    double factor;
};

class ScpiCall {
public:
    ScpiCall(ScpiSession& session, const ScpiUnit& unit) : session_(session), unit_(unit) {}

    const ScpiHeader& header() const { return unit_.header; }
    ScpiSession& session() { return session_; }
    // How many parameters came, for a header whose parameters may be left out.
    std::size_t parameters() const { return unit_.parameters.size(); }

    // Each of these queues the error and returns false or nullopt when the parameters are not what it
    // asks for: -109 where fewer than `least` came, -108 where more than `most`.
    bool expect(std::size_t least, std::size_t most);
    // Parameter `index` as a number: a number sent, or MINimum, MAXimum or DEFault; -104 for other data,
    // -131 for a suffix that is not among `suffixes` (none taken where it is empty), -222 outside `range`.
    std::optional<double> number(std::size_t index, const ScpiRange& range,
                                 std::initializer_list<ScpiSuffix> suffixes = {});
    // The same, rounded to the nearest integer before the range is checked.
    std::optional<long long> integer(std::size_t index, const ScpiRange& range);
    // ON, OFF, or a number that rounds to 0 (OFF) or to anything else (ON).
    std::optional<bool> boolean(std::size_t index);
    // Character data naming one of `names` (SCPI's notation, "LPT1", "MAXimum"): its index among them;
    // -224 for another name, -104 for other data.
    std::optional<std::size_t> choice(std::size_t index, std::initializer_list<std::string_view> names);

    // One response unit of the message's response.
    void respond(std::string text);
    void fail(int code, std::string_view detail = {});

private:
    const ScpiParameter* parameter(std::size_t index);
    std::optional<double> convert(std::size_t index, const ScpiRange& range,
                                  std::initializer_list<ScpiSuffix> suffixes, bool rounded);

    ScpiSession& session_;
    const ScpiUnit& unit_;
};

// `handler` for a header that takes no parameter: it runs only where none came, else -108.
ScpiHandler withoutParameters(ScpiHandler handler);
