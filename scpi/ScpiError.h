// ScpiError: the standard error numbers that this instrument reports, with their standard texts.
#pragma once

#include <string>
#include <string_view>

namespace ScpiError {
inline constexpr int None = 0;
inline constexpr int InvalidCharacter = -101;
inline constexpr int Syntax = -102;
inline constexpr int InvalidSeparator = -103;
inline constexpr int DataType = -104;
inline constexpr int ParameterNotAllowed = -108;
inline constexpr int MissingParameter = -109;
inline constexpr int MnemonicTooLong = -112;
inline constexpr int UndefinedHeader = -113;
inline constexpr int InvalidCharacterInNumber = -121;
inline constexpr int ExponentTooLarge = -123;
inline constexpr int TooManyDigits = -124;
inline constexpr int InvalidSuffix = -131;
inline constexpr int SuffixNotAllowed = -138;
inline constexpr int CharacterDataTooLong = -144;
inline constexpr int InvalidStringData = -151;
inline constexpr int BlockDataNotAllowed = -168;
inline constexpr int Execution = -200;
inline constexpr int TriggerIgnored = -211;
inline constexpr int SettingsConflict = -221;
inline constexpr int DataOutOfRange = -222;
inline constexpr int TooMuchData = -223;
inline constexpr int IllegalParameterValue = -224;
inline constexpr int DataStale = -230;
inline constexpr int Hardware = -240;
inline constexpr int HardwareMissing = -241;
inline constexpr int QueueOverflow = -350;
inline constexpr int InputBufferOverrun = -363;

// "Undefined header" for -113; for a number not listed here, the text of its class: "Command error"
// for -1xx, "Execution error" for -2xx, "Device-specific error" for -3xx, "Query error" for -4xx.
std::string_view text(int code);
} // namespace ScpiError
