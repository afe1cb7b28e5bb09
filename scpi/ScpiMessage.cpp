// ScpiMessage: IEEE 488.2's program message syntax, with SCPI's headers, by one cursor over the text.
#include "scpi/ScpiMessage.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "scpi/ScpiError.h"

std::string ScpiHeader::text() const
{
    // A common header never sets `rooted`, so it starts with "*" alone; a rooted query with
    // mnemonics MEAS and COUN comes out as ":MEAS:COUN?".
    std::string header = common ? "*" : rooted ? ":" : "";
    for (std::size_t i = 0; i < mnemonics.size(); ++i)
        header += (i ? ":" : "") + mnemonics[i];
    return header + (query ? "?" : "");
}

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// IEEE 488.2's white space: every byte up to the blank but the line feed, which ends a message.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\n'; }

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ScpiMessage parse()
    {
        ScpiMessage message;
        skipBlanks();
        // Each pass takes one unit, which is a header and then its parameters; a failing helper
        // has already put its code and detail in error_, and the units parsed so far stay in the
        // message.
        while (!atEnd()) {
            ScpiUnit unit;
            if (!parseHeader(unit.header) || !parseParameters(unit.parameters)) {
                message.error = error_;
                return message;
            }
            message.units.push_back(std::move(unit));
            if (atEnd())
                break;
            // A ";" at the very end leaves the cursor at the end, so "*RST;" is one unit and no
            // error.
            ++at_; // the ";" that parseParameters stopped at
            skipBlanks();
            // Blanks between two semicolons are skipped first, so "*RST; ;*CLS" is refused as well
            // as "*RST;;*CLS".
            if (!atEnd() && peek() == ';')
                return fail(message, ScpiError::Syntax, "empty message unit");
        }
        return message;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++at_;
    }
    // Returns false so that a helper can fail in one statement; only the last error recorded is
    // reported.
    bool error(int code, std::string detail)
    {
        error_ = {code, std::move(detail)};
        return false;
    }
    ScpiMessage& fail(ScpiMessage& message, int code, std::string detail)
    {
        message.error = ScpiSyntaxError{code, std::move(detail)};
        return message;
    }
    // A character at the cursor that has no place there.
    bool unexpected(int code)
    {
        // Bytes are compared unsigned so that every byte above "~", including those above 127, is
        // reported by number as an invalid character (-101) rather than printed.
        const unsigned char c = static_cast<unsigned char>(peek());
        if (c > '~')
            return error(ScpiError::InvalidCharacter, "byte " + std::to_string(c) + " at " + std::to_string(at_ + 1));
        // The position is counted from 1, so an "@" as the fifth character gives "'@' at 5".
        return error(code, std::string("'") + peek() + "' at " + std::to_string(at_ + 1));
    }

    // Letters first, then letters, digits and "_". Only a header's mnemonic can be missing at the end,
    // after its ':' or '*'.
    bool mnemonic(std::string& out)
    {
        // The cursor can only be at the end here after a ":" or "*" that was consumed, so
        // text_[at_ - 1] is that character.
        if (atEnd() || !isAlpha(peek()))
            return atEnd() ? error(ScpiError::Syntax, std::string("no mnemonic after '") + text_[at_ - 1] + "'")
                           : unexpected(ScpiError::Syntax);
        const std::size_t start = at_;
        while (!atEnd() && (isAlpha(peek()) || isDigit(peek()) || peek() == '_'))
            ++at_;
        out = std::string(text_.substr(start, at_ - start));
        // The text is kept in `out` before the length check, so callers can report the long word.
        if (out.size() > ScpiSyntax::MnemonicLimit)
            return error(ScpiError::MnemonicTooLong, out);
        return true;
    }

    bool parseHeader(ScpiHeader& header)
    {
        // parse calls this only where the cursor is not at the end, so reading the current
        // character here is within the text.
        if (peek() == '*') {
            header.common = true;
            ++at_;
            header.mnemonics.emplace_back();
            if (!mnemonic(header.mnemonics.back()))
                return false;
        } else {
            if (peek() == ':') {
                header.rooted = true;
                ++at_;
            }
            for (;;) {
                header.mnemonics.emplace_back();
                if (!mnemonic(header.mnemonics.back()))
                    return false;
                if (atEnd() || peek() != ':')
                    break;
                ++at_;
            }
        }
        if (!atEnd() && peek() == '?') {
            header.query = true;
            ++at_;
        }
        // A header must be followed by a blank, ";" or the end; "MEAS,5" gives -103 and "MEAS(5"
        // gives -102.
        if (atEnd() || peek() == ';' || isBlank(peek()))
            return true;
        return unexpected(peek() == ',' ? ScpiError::InvalidSeparator : ScpiError::Syntax);
    }

    // After the header: blanks, then parameters separated by commas, up to a ";" or the end.
    bool parseParameters(std::vector<ScpiParameter>& parameters)
    {
        skipBlanks();
        // A header with no parameters, such as "*RST" or "*RST ;", leaves the vector empty.
        if (atEnd() || peek() == ';')
            return true;
        for (;;) {
            // A comma with nothing before it, or a trailing comma, is refused: "VOLT 1,,2" and
            // "VOLT 1," both give -102 "empty parameter".
            if (atEnd() || peek() == ',' || peek() == ';')
                return error(ScpiError::Syntax, "empty parameter");
            parameters.emplace_back();
            if (!parameter(parameters.back()))
                return false;
            skipBlanks();
            if (atEnd() || peek() == ';')
                return true;
            // Two parameters separated only by blanks, as in "VOLT 1 2", give -103.
            if (peek() != ',')
                return unexpected(ScpiError::InvalidSeparator);
            ++at_;
            skipBlanks();
        }
    }

    bool parameter(ScpiParameter& out)
    {
        const char c = peek();
        // A string may use either quote character, and only the same character closes it.
        if (c == '"' || c == '\'')
            return stringData(out);
        if (c == '#')
            return nonDecimal(out);
        if (isDigit(c) || c == '+' || c == '-' || c == '.')
            return decimal(out);
        if (isAlpha(c)) {
            out.kind = ScpiParameter::Kind::Character;
            std::string word;
            // The first character is a letter, so mnemonic can fail here only on length; a
            // thirteen-letter word gives -144 with that word as the detail.
            if (!mnemonic(word))
                return error(ScpiError::CharacterDataTooLong, word);
            out.text = upper(word);
            return true;
        }
        return unexpected(ScpiError::Syntax);
    }

    bool stringData(ScpiParameter& out)
    {
        const char quote = peek();
        out.kind = ScpiParameter::Kind::String;
        for (++at_; !atEnd(); ++at_) {
            if (peek() != quote) {
                out.text += peek();
                continue;
            }
            if (at_ + 1 < text_.size() && text_[at_ + 1] == quote) { // a doubled quote stands for one
                out.text += quote;
                ++at_;
                continue;
            }
            ++at_;
            return true;
        }
        // Reached when the message ends inside the string.
        return error(ScpiError::InvalidStringData, "no closing quote");
    }

    // #H, #Q or #B and the digits of that base; "#" and a digit begins block data, which nothing here takes.
    bool nonDecimal(ScpiParameter& out)
    {
        ++at_;
        if (atEnd())
            return error(ScpiError::Syntax, "'#' at the end");
        if (isDigit(peek()))
            return error(ScpiError::BlockDataNotAllowed, "");
        const char base = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
        // The base letter is matched in either case; any other letter gives 0, which is refused.
        const int radix = base == 'H' ? 16 : base == 'Q' ? 8 : base == 'B' ? 2 : 0;
        if (!radix)
            return unexpected(ScpiError::Syntax);
        const std::size_t start = ++at_;
        // Every letter and digit is taken, including those outside the base, so "#B102" stops
        // from_chars at the "2" and gives -121 "#B102" rather than a number followed by other
        // data.
        while (!atEnd() && std::isalnum(static_cast<unsigned char>(peek())))
            ++at_;
        const std::string_view digits = text_.substr(start, at_ - start);
        std::uint64_t value = 0;
        const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value, radix);
        // The detail goes back two characters to include the "#" and the base letter.
        const std::string_view written = text_.substr(start - 2, at_ - start + 2); // "#H84"
        if (digits.empty() || end != digits.data() + digits.size())
            return error(ScpiError::InvalidCharacterInNumber, std::string(written));
        // A value that does not fit in 64 bits is reported as -222, not as a syntax error.
        if (status != std::errc())
            return error(ScpiError::DataOutOfRange, std::string(written));
        out.number = static_cast<double>(value);
        return true;
    }

    std::size_t digits()
    {
        const std::size_t start = at_;
        while (!atEnd() && isDigit(peek()))
            ++at_;
        return at_ - start;
    }

    // [sign] digits [. digits] or . digits, then [blanks] E [blanks] [sign] digits, then [blanks] a suffix.
    bool decimal(ScpiParameter& out)
    {
        const std::size_t start = at_;
        if (peek() == '+' || peek() == '-')
            ++at_;
        // Digits on both sides of the point are counted together, so "12.345" has five and a lone
        // "." or "-" has none.
        std::size_t mantissa = digits();
        if (!atEnd() && peek() == '.') {
            ++at_;
            mantissa += digits();
        }
        if (mantissa == 0)
            return error(ScpiError::InvalidCharacterInNumber, std::string(text_.substr(start, at_ - start + 1)));
        if (mantissa > ScpiSyntax::DigitLimit)
            return error(ScpiError::TooManyDigits, "");
        std::string number(text_.substr(start, at_ - start));
        // Blanks are allowed before the "E", so the cursor is saved in order to undo skipBlanks
        // where no exponent follows and let the suffix step see the blanks.
        const std::size_t beforeExponent = at_;
        bool negativeExponent = false;
        skipBlanks();
        if (!atEnd() && (peek() == 'E' || peek() == 'e')) {
            ++at_;
            skipBlanks();
            const std::size_t exponentStart = at_;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++at_;
            if (digits() == 0)
                return error(ScpiError::InvalidCharacterInNumber, "exponent without digits");
            const std::string_view exponentText = text_.substr(exponentStart, at_ - exponentStart);
            int exponent = 0;
            // from_chars for integers takes no "+", so one is skipped; "-" is left for it to read.
            const char* begin = exponentText.data() + (exponentText[0] == '+');
            const auto [end, status] = std::from_chars(begin, exponentText.data() + exponentText.size(), exponent);
            // An exponent too large for an int, or beyond ±32000, gives -123 with its text, as in
            // "E+40000".
            if (status != std::errc() || exponent > ScpiSyntax::ExponentLimit || exponent < -ScpiSyntax::ExponentLimit)
                return error(ScpiError::ExponentTooLarge, std::string(exponentText));
            negativeExponent = exponent < 0;
            number += 'e';
            // The exponent is written again without its blanks or "+", so "1.5 E +3" becomes
            // "1.5e3" for from_chars.
            number += std::to_string(exponent);
        } else {
            // Without an exponent the blanks skipped above are given back.
            at_ = beforeExponent;
        }
        // from_chars takes no "+" and no bare "." before digits ("5." and ".5" are numbers here)
        if (number[0] == '+')
            number.erase(0, 1);
        // The mantissa was checked by hand above, so a failure here is unexpected text, which is
        // reported as -121 with the rebuilt number.
        const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), out.number);
        if (end != number.data() + number.size())
            return error(ScpiError::InvalidCharacterInNumber, number);
        // with at most DigitLimit digits, only a negative exponent can make a magnitude too small: 0
        if (status == std::errc::result_out_of_range)
            out.number = negativeExponent ? 0.0 : number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        // a suffix, after blanks or none
        const std::size_t beforeSuffix = at_;
        skipBlanks();
        // A suffix is read like a mnemonic, so it is at most 12 characters; a longer one gives
        // -131.
        if (!atEnd() && isAlpha(peek())) {
            std::string suffix;
            if (!mnemonic(suffix))
                return error(ScpiError::InvalidSuffix, suffix);
            out.text = upper(suffix);
        } else {
            // Without a suffix the blanks are given back, and the check below then accepts them as
            // the end of the number.
            at_ = beforeSuffix;
        }
        // After the number and any suffix only a blank, ",", ";" or the end may follow: "5)" gives
        // -121 "')' at 2".
        if (!atEnd() && !isBlank(peek()) && peek() != ',' && peek() != ';')
            return unexpected(ScpiError::InvalidCharacterInNumber);
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    // Defaults to -102, but every failing path calls error() and sets its own code.
    ScpiSyntaxError error_{ScpiError::Syntax, {}};
};

} // namespace

// A new Parser for each message, so the cursor and the error never carry over from one message to
// the next.
ScpiMessage parseScpiMessage(std::string_view message) { return Parser(message).parse(); }
