// ScpiCall: parameter conversion by SCPI's rules: MIN/MAX/DEF, rounding to what the setting takes, ranges.
#include "scpi/ScpiCall.h"

#include <cmath>

#include "scpi/ScpiError.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"

// A count below `least` reports MissingParameter and one above `most` reports ParameterNotAllowed,
// both with the header's text; false means the error is already in the session.
bool ScpiCall::expect(std::size_t least, std::size_t most)
{
    if (unit_.parameters.size() < least) {
        fail(ScpiError::MissingParameter, header().text());
        return false;
    }
    if (unit_.parameters.size() > most) {
        fail(ScpiError::ParameterNotAllowed, header().text());
        return false;
    }
    return true;
}

// Null only after MissingParameter has been reported, so a caller just returns nullopt.
const ScpiParameter* ScpiCall::parameter(std::size_t index)
{
    if (index < unit_.parameters.size())
        return &unit_.parameters[index];
    fail(ScpiError::MissingParameter, header().text());
    return nullptr;
}

// The value is not rounded, and any one of `suffixes` may follow it.
std::optional<double> ScpiCall::number(std::size_t index, const ScpiRange& range,
                                       std::initializer_list<ScpiSuffix> suffixes)
{
    return convert(index, range, suffixes, false);
}

// MIN, MAX and DEF return the range's own bounds at once, with no suffix, rounding or range check;
// INF and NINF are out of range, and any other mnemonic is the wrong data type.
std::optional<double> ScpiCall::convert(std::size_t index, const ScpiRange& range,
                                        std::initializer_list<ScpiSuffix> suffixes, bool rounded)
{
    const ScpiParameter* given = parameter(index);
    if (!given)
        return std::nullopt;
    double value = 0;
    if (given->kind == ScpiParameter::Kind::Character) {
        if (scpiMnemonicMatches("MINimum", given->text))
            return range.minimum;
        if (scpiMnemonicMatches("MAXimum", given->text))
            return range.maximum;
        if (scpiMnemonicMatches("DEFault", given->text))
            return range.fallback;
        if (scpiMnemonicMatches("INFinity", given->text) || scpiMnemonicMatches("NINF", given->text)) {
            fail(ScpiError::DataOutOfRange, given->text);
            return std::nullopt;
        }
        fail(ScpiError::DataType, "not a number: " + given->text);
        return std::nullopt;
    }
    if (given->kind != ScpiParameter::Kind::Number) {
        fail(ScpiError::DataType, "a string where a number belongs");
        return std::nullopt;
    }
    value = given->number;
    // A number's text holds its suffix, which must equal one of `suffixes` exactly (the last equal
    // one wins). A suffix with factor 0.001 turns 250 into 0.25. With no suffixes allowed the
    // error is SuffixNotAllowed, else InvalidSuffix.
    if (!given->text.empty()) {
        const ScpiSuffix* unit = nullptr;
        for (const ScpiSuffix& suffix : suffixes)
            if (suffix.suffix == given->text)
                unit = &suffix;
        if (!unit) {
            fail(suffixes.size() ? ScpiError::InvalidSuffix : ScpiError::SuffixNotAllowed, given->text);
            return std::nullopt;
        }
        value *= unit->factor;
    }
    // rounded before the range is checked: 254.6 is 255, which a range to 255 takes; 255.5 is 256
    if (rounded)
        value = std::round(value);
    // Written as a negation so that a NaN fails the check too.
    if (!(value >= range.minimum && value <= range.maximum)) {
        fail(ScpiError::DataOutOfRange, header().text());
        return std::nullopt;
    }
    return value;
}

// No suffix is taken, and the rounding makes the cast exact for a number; MIN, MAX and DEF come
// back as the range holds them, unrounded.
std::optional<long long> ScpiCall::integer(std::size_t index, const ScpiRange& range)
{
    const auto value = convert(index, range, {}, true);
    return value ? std::optional<long long>(static_cast<long long>(*value)) : std::nullopt;
}

// ON and OFF are compared exactly, not by mnemonic matching; a number without a suffix is rounded
// first, so 0.4 is false and 0.6 true, and one with a suffix is a data type error.
std::optional<bool> ScpiCall::boolean(std::size_t index)
{
    const ScpiParameter* given = parameter(index);
    if (!given)
        return std::nullopt;
    if (given->kind == ScpiParameter::Kind::Character) {
        if (given->text == "ON" || given->text == "OFF")
            return given->text == "ON";
        fail(ScpiError::IllegalParameterValue, "not ON or OFF: " + given->text);
        return std::nullopt;
    }
    if (given->kind == ScpiParameter::Kind::Number && given->text.empty())
        return std::round(given->number) != 0;
    fail(ScpiError::DataType, "not ON, OFF, 1 or 0");
    return std::nullopt;
}

// The index is that of the first name that matches, so the order of `names` decides between two
// that both match.
std::optional<std::size_t> ScpiCall::choice(std::size_t index, std::initializer_list<std::string_view> names)
{
    const ScpiParameter* given = parameter(index);
    if (!given)
        return std::nullopt;
    if (given->kind != ScpiParameter::Kind::Character) {
        fail(ScpiError::DataType, header().text());
        return std::nullopt;
    }
    std::size_t at = 0;
    for (const std::string_view name : names) {
        if (scpiMnemonicMatches(name, given->text))
            return at;
        ++at;
    }
    fail(ScpiError::IllegalParameterValue, given->text);
    return std::nullopt;
}

void ScpiCall::respond(std::string text) { session_.respond(std::move(text)); }

void ScpiCall::fail(int code, std::string_view detail) { session_.error(code, detail); }

// The count is checked before the handler runs, so a parameter makes it report ParameterNotAllowed
// and skip the handler.
ScpiHandler withoutParameters(ScpiHandler handler)
{
    return [handler = std::move(handler)](ScpiCall& call) {
        if (call.expect(0, 0))
            handler(call);
    };
}
