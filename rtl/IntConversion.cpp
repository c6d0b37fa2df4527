#include "rtl/IntConversion.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <optional>

namespace {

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
    if (pos >= text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const auto digit = digitValue(text.at(pos), base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*digit);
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
        return static_cast<std::int32_t>(negative ? 0U - bits : bits);
    }

    const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
    const auto magnitude = readMagnitude(text, pos, 10, limit);
    if (!magnitude)
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? 0U - bits : bits);
}

} // namespace

namespace {

[[nodiscard]] bool isDisplayedMinus(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2212 || u == 0x2012 || u == 0x2013 || u == 0xFE63 || u == 0xFF0D;
}

[[nodiscard]] bool isGroupSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00A0 || u == 0x202F || u == 0x2009;
}

} // namespace

bool holdsDisplayedForms(QStringView text)
{
    // Every such character lies past 0x9F. One branch-free look for any,
    // which the compiler runs over many characters at once: a pasted million
    // plain numbers cost next to nothing more.
    const char16_t *const units = text.utf16();
    unsigned beyond = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        beyond |= static_cast<unsigned>(units[i] > 0x9F);
    return beyond != 0
           && std::any_of(text.begin(), text.end(), [](QChar c) { return isDisplayedMinus(c) || isGroupSpace(c); });
}

std::optional<std::int32_t> displayedInteger(QStringView text)
{
    // "-2147483648" grouped takes 14 characters.
    constexpr qsizetype longest = 14;
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    QString plain;
    qsizetype i = 0;
    if (text.front() == u'-' || isDisplayedMinus(text.front())) {
        plain += u'-';
        ++i;
    }
    // Groups of three digits after the first, one group space before each.
    qsizetype group = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isGroupSpace(c)) {
            if (group == 0 || group > 3 || (grouped && group != 3))
                return std::nullopt;
            grouped = true;
            group = 0;
            continue;
        }
        plain += c;
        ++group;
    }
    if (grouped && group != 3)
        return std::nullopt;
    return plainDecimal(QStringView(plain));
}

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
    const qsizetype cut = text.size() > quoted && text.at(quoted - 1).isHighSurrogate() ? quoted - 1 : quoted;
    const QString named = text.size() > quoted ? text.left(cut) + QStringLiteral("…") : text;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(named));
}

QString IntToStr(std::int32_t value)
{
    return QString::number(value);
}
