// ScpiError: the texts of SCPI-1999's error list, and of each class for a number it does not list.
#include "scpi/ScpiError.h"

#include <array>
#include <utility>

std::string_view ScpiError::text(int code)
{
    // Thirty-one code and text pairs, searched in order from the top; the class entries -100, -200
    // (Execution), -300 and -400 also serve as the fallback for codes that have no entry of their
    // own.
    static constexpr std::array<std::pair<int, std::string_view>, 31> Texts{{
        {None, "No error"},
        {-100, "Command error"},
        {InvalidCharacter, "Invalid character"},
        {Syntax, "Syntax error"},
        {InvalidSeparator, "Invalid separator"},
        {DataType, "Data type error"},
        {ParameterNotAllowed, "Parameter not allowed"},
        {MissingParameter, "Missing parameter"},
        {MnemonicTooLong, "Program mnemonic too long"},
        {UndefinedHeader, "Undefined header"},
        {InvalidCharacterInNumber, "Invalid character in number"},
        {ExponentTooLarge, "Exponent too large"},
        {TooManyDigits, "Too many digits"},
        {InvalidSuffix, "Invalid suffix"},
        {SuffixNotAllowed, "Suffix not allowed"},
        {CharacterDataTooLong, "Character data too long"},
        {InvalidStringData, "Invalid string data"},
        {BlockDataNotAllowed, "Block data not allowed"},
        {Execution, "Execution error"},
        {TriggerIgnored, "Trigger ignored"},
        {SettingsConflict, "Settings conflict"},
        {DataOutOfRange, "Data out of range"},
        {TooMuchData, "Too much data"},
        {IllegalParameterValue, "Illegal parameter value"},
        {DataStale, "Data corrupt or stale"},
        {Hardware, "Hardware error"},
        {HardwareMissing, "Hardware missing"},
        {-300, "Device-specific error"},
        {QueueOverflow, "Queue overflow"},
        {InputBufferOverrun, "Input buffer overrun"},
        {-400, "Query error"},
    }};
    // An exact match comes first, so a listed code such as -350 gets its own text and not its
    // class's.
    for (const auto& [number, words] : Texts)
        if (number == code)
            return words;
    // the text of the code's class: -100 for -1xx and so on
    const int classCode = code / 100 * 100;
    // Division truncates toward zero, so -115 / 100 * 100 gives -100 and the text is "Command
    // error"; a code of 0 is matched exactly by the first loop.
    for (const auto& [number, words] : Texts)
        if (number == classCode)
            return words;
    // Reached only where the class is not in the table either: -550 gives -500 and 150 gives 100,
    // and both end here.
    return "Device-specific error";
}
