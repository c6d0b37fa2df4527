#include "rtl/SheetValue.h"

#include <cstdlib>
#include <string>

namespace SheetValue {

namespace {

// Past this an exponent is no number a grid would show as written out.
constexpr int MostDigits = 400;

[[nodiscard]] bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<QString> landed(QByteArrayView value, QChar decimalSeparator)
{
    qsizetype at = 0;
    const qsizetype size = value.size();
    bool negative = false;
    if (at < size && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    // The digits without the point, and how many of them stand before it.
    std::string digits;
    qsizetype whole = 0;
    for (; at < size && isDigit(value[at]); ++at, ++whole)
        digits += value[at];
    if (at < size && value[at] == '.')
        for (++at; at < size && isDigit(value[at]); ++at)
            digits += value[at];
    if (digits.empty())
        return std::nullopt;
    if (at < size && (value[at] == 'e' || value[at] == 'E')) {
        ++at;
        bool down = false;
        if (at < size && (value[at] == '-' || value[at] == '+'))
            down = value[at++] == '-';
        if (at == size)
            return std::nullopt;
        qsizetype exponent = 0;
        for (; at < size && isDigit(value[at]); ++at) {
            exponent = exponent * 10 + (value[at] - '0');
            if (exponent > MostDigits)
                return std::nullopt;
        }
        whole += down ? -exponent : exponent;
    }
    if (at != size || whole > MostDigits || whole < -MostDigits)
        return std::nullopt;
    // Written out in place: zeros before a point that the exponent moved left
    // of the first digit, or after the last digit it moved right of.
    if (whole < 0) {
        digits.insert(0, static_cast<std::size_t>(-whole), '0');
        whole = 0;
    }
    if (whole > static_cast<qsizetype>(digits.size()))
        digits.append(static_cast<std::size_t>(whole) - digits.size(), '0');
    std::string integer = digits.substr(0, static_cast<std::size_t>(whole));
    std::string fraction = digits.substr(static_cast<std::size_t>(whole));
    integer.erase(0, integer.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (integer.empty())
        integer.push_back('0');
    QString landed = QString::fromLatin1(integer);
    if (!fraction.empty())
        landed += decimalSeparator + QString::fromLatin1(fraction);
    if (negative && landed != u"0")
        landed.prepend(u'-');
    return landed;
}

} // namespace SheetValue
