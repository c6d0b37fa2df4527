#include "rtl/SheetValue.h"

#include <string>

namespace SheetValue {

namespace {

// Past this an exponent is no number a grid would show as written out.
constexpr qsizetype MostDigits = 400;

[[nodiscard]] bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as written: its sign, its digits without the point, and how many
// of them stand before the point once the exponent has moved it.
struct Written
{
    bool negative = false;
    std::string digits;
    qsizetype whole = 0;
};

class Reader
{
public:
    explicit Reader(QByteArrayView value) : value_(value) {}

    [[nodiscard]] bool atEnd() const { return at_ == value_.size(); }
    [[nodiscard]] bool take(char c)
    {
        if (atEnd() || value_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    // A sign, if one is there: whether it was a minus.
    [[nodiscard]] bool minus()
    {
        if (take('-'))
            return true;
        (void)take('+');
        return false;
    }
    // Digits onto `digits`; how many.
    qsizetype digitsInto(std::string &digits)
    {
        const qsizetype from = at_;
        for (; !atEnd() && isDigit(value_[at_]); ++at_)
            digits += value_[at_];
        return at_ - from;
    }

private:
    QByteArrayView value_;
    qsizetype at_ = 0;
};

[[nodiscard]] std::optional<Written> written(QByteArrayView value)
{
    Reader reader(value);
    Written number;
    number.negative = reader.minus();
    number.whole = reader.digitsInto(number.digits);
    if (reader.take('.'))
        (void)reader.digitsInto(number.digits);
    if (number.digits.empty())
        return std::nullopt;
    if (reader.take('e') || reader.take('E')) {
        const bool down = reader.minus();
        std::string exponent;
        if (reader.digitsInto(exponent) == 0 || exponent.size() > 3)
            return std::nullopt;
        const qsizetype places = std::stoi(exponent);
        if (places > MostDigits)
            return std::nullopt;
        number.whole += down ? -places : places;
    }
    if (!reader.atEnd() || number.whole > MostDigits || number.whole < -MostDigits)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<QString> landed(QByteArrayView value, QChar decimalSeparator)
{
    std::optional<Written> number = written(value);
    if (!number)
        return std::nullopt;
    std::string &digits = number->digits;
    // Written out in place: zeros before a point that the exponent moved left
    // of the first digit, or after the last digit it moved right of.
    if (number->whole < 0) {
        digits.insert(0, static_cast<std::size_t>(-number->whole), '0');
        number->whole = 0;
    }
    const auto whole = static_cast<std::size_t>(number->whole);
    if (whole > digits.size())
        digits.append(whole - digits.size(), '0');
    std::string integer = digits.substr(0, whole);
    std::string fraction = digits.substr(whole);
    integer.erase(0, integer.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (integer.empty())
        integer.push_back('0');
    QString landed = QString::fromLatin1(integer);
    if (!fraction.empty())
        landed += decimalSeparator + QString::fromLatin1(fraction);
    if (number->negative && landed != u"0")
        landed.prepend(u'-');
    return landed;
}

} // namespace SheetValue
