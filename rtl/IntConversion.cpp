/*
 * Turns text into 32-bit integers and back. StrToInt and readInteger share parse, which takes the
 * sign, picks the base from the prefix and hands the digits to readMagnitude with the largest
 * magnitude allowed. A failure travels up as an empty optional, and only StrToInt makes an
 * exception of it.
 */
#include "rtl/IntConversion.h"

#include "rtl/Exceptions.h"

#include <optional>

namespace {

// Compares code units with ASCII ranges, so digits of other scripts are refused.
[[nodiscard]] std::optional<int> digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    if (value < 0)
        return std::nullopt;
    return value;
}

// Reads the digits from `pos` to the end. The magnitude is capped just past
// `limit`, so an arbitrarily long text cannot overflow the accumulator.
[[nodiscard]] std::optional<std::uint64_t> readMagnitude(const QString &text, qsizetype pos, int base,
                                                        std::uint64_t limit)
{
    // No digits at all is a failure, not zero: "", "-" and "$" end here.
    if (pos >= text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const auto digit = digitValue(text.at(pos), base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*digit);
        // Checked after each digit, so the next multiplication starts from at most `limit`, far
        // inside 64 bits.
        if (magnitude > limit)
            return std::nullopt;
    }
    return magnitude;
}

[[nodiscard]] std::optional<std::int32_t> parse(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == u' ')
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }

    const QStringView rest = QStringView(text).mid(pos);
    qsizetype hexPrefix = 0;
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        hexPrefix = 1;
    else if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        hexPrefix = 2;

    if (hexPrefix > 0) {
        const auto pattern = readMagnitude(text, pos + hexPrefix, 16, 0xFFFFFFFFU);
        if (!pattern)
            return std::nullopt;
        const auto bits = static_cast<std::uint32_t>(*pattern);
        // Negated as unsigned, which wraps where a signed negation could overflow: "$FFFFFFFF"
        // gives -1 and "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(negative ? 0U - bits : bits);
    }

    // The negative side reaches one further: "-2147483648" is read, "2147483648" is refused.
    const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
    const auto magnitude = readMagnitude(text, pos, 10, limit);
    if (!magnitude)
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? 0U - bits : bits);
}

} // namespace

std::optional<std::int32_t> readInteger(const QString &text)
{
    return parse(text);
}

std::int32_t StrToInt(const QString &text)
{
    if (const auto value = parse(text))
        return *value;
    // A box laid out around a million characters would hold the window for
    // minutes; a long text is named by its beginning.
    constexpr qsizetype quoted = 200;
    // Cuts one unit earlier when the 200th is the first half of a surrogate pair, so that the pair
    // is not split.
    const qsizetype cut = text.size() > quoted && text.at(quoted - 1).isHighSurrogate() ? quoted - 1 : quoted;
    const QString named = text.size() > quoted ? text.left(cut) + QStringLiteral("…") : text;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(named));
}

QString IntToStr(std::int32_t value)
{
    return QString::number(value);
}
