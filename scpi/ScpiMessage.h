// ScpiMessage: one program message (a line without its end) split into its units, headers and parameters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ScpiHeader {
    // "*IDN?": a common command; its one mnemonic is "IDN".
    bool common = false;
    // A leading ":": the header starts at the root, not at the current path.
    bool rooted = false;
    // As sent; matched without regard to case.
    std::vector<std::string> mnemonics;
    bool query = false;

    // "MEAS:COUN?", for an error's detail.
    std::string text() const;
};

struct ScpiParameter {
    enum class Kind { Number, Character, String };
    Kind kind = Kind::Number;
    // Number: the value of a decimal (1, -2.5, 1.2E-3) or non-decimal (#H84, #Q204, #B1010) number.
    double number = 0;
    // Number: a suffix after it ("MS"), in capitals; empty where none.
    // Character: the mnemonic in capitals ("MAX", "LPT2"). String: its content, doubled quotes made one.
    std::string text;
};

struct ScpiUnit {
    ScpiHeader header;
    std::vector<ScpiParameter> parameters;
};

struct ScpiSyntaxError {
    int code;
    // What was wrong and where, for the error queue.
    std::string detail;
};

struct ScpiMessage {
    // The units before the first syntax error, in order.
    std::vector<ScpiUnit> units;
    // The first syntax error; the rest of the message is not taken.
    std::optional<ScpiSyntaxError> error;
};

namespace ScpiSyntax {
// IEEE 488.2's longest program mnemonic.
inline constexpr std::size_t MnemonicLimit = 12;
// Digits of a number's mantissa; more are no number a client means.
inline constexpr std::size_t DigitLimit = 255;
inline constexpr int ExponentLimit = 32000;
} // namespace ScpiSyntax

ScpiMessage parseScpiMessage(std::string_view message);
