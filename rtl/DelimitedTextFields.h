#pragma once

// How delimited text is taken apart field by field: quotes, line ends, and
// the plain numbers read on the way. Shared by the detection, the reader and
// the writer in DelimitedText*.cpp; no part of the interface.

#include "rtl/DelimitedText.h"
#include "rtl/IntConversion.h"

#include <QChar>
#include <QLatin1StringView>

#include <cstdint>
#include <optional>
#include <type_traits>

namespace DelimitedText {

inline constexpr QChar Quote = u'"';
inline constexpr QChar ByteOrderMark = QChar(0xFEFF);
inline constexpr QLatin1StringView SepHint("sep=");

[[nodiscard]] inline bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// "sep=" at the start of the input, in any case, as spreadsheets take it.
template <class View>
[[nodiscard]] bool isSepHint(View input)
{
    if (input.size() < SepHint.size())
        return false;
    for (qsizetype i = 0; i < SepHint.size(); ++i)
        if (QChar(input[i]).toLower() != QChar(SepHint[i]))
            return false;
    return true;
}

// How much of the input the line end at `i` takes: CR LF is one line end.
template <class View>
[[nodiscard]] qsizetype lineEndLength(View input, qsizetype i)
{
    return QChar(input[i]) == u'\r' && i + 1 < input.size() && QChar(input[i + 1]) == u'\n' ? 2 : 1;
}

// A field's text: a piece of the input where it can be, a copy only where the
// field is pieced together (a doubled quote, text after a closing quote).
template <class View>
class Field
{
public:
    explicit Field(View input)
        : input_(input)
    {
    }

    void append(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        if (!copied_) {
            if (begin_ == end_) {
                begin_ = from;
                end_ = to;
                return;
            }
            if (end_ == from) {
                end_ = to;
                return;
            }
            copy_ += input_.sliced(begin_, end_ - begin_);
            copied_ = true;
        }
        copy_ += input_.sliced(from, to - from);
    }
    // A field that is a plain number, read as such.
    void setNumber(std::int32_t number) { number_ = number; }

    // Hands the field to `take`: its number, or its text as a piece of the
    // input or as the copy.
    template <class Take>
    void visit(Take take) const
    {
        if (number_)
            take(*number_);
        else if (copied_)
            take(QStringView(copy_));
        else
            take(input_.sliced(begin_, end_ - begin_));
    }
    [[nodiscard]] bool isEmpty() const { return !number_ && (copied_ ? copy_.isEmpty() : begin_ == end_); }
    void clear()
    {
        begin_ = end_ = 0;
        if (copied_) // a million fields go through here
            copy_.clear();
        copied_ = false;
        number_.reset();
    }

private:
    View input_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    QString copy_;
    bool copied_ = false;
    std::optional<std::int32_t> number_;
};

// Reads a quoted field's text from just after its opening quote, its doubled
// quotes taken as one; returns where its closing quote is, or the input's end.
template <class View>
qsizetype readQuoted(View input, qsizetype i, Field<View> &field)
{
    qsizetype from = i;
    for (; i < input.size(); ++i) {
        if (QChar(input[i]) != Quote)
            continue;
        if (i + 1 < input.size() && QChar(input[i + 1]) == Quote) {
            field.append(from, i + 1);
            from = ++i + 1;
        } else {
            break;
        }
    }
    field.append(from, i);
    return i;
}

// Where an unquoted field that starts at `i` ends: at the next separator or
// line end. With `number` given, a field that is a plain number (as
// the cell store keeps it) is read into it on the way, so that the million
// numbers of a large block are not walked over twice.
template <class View>
qsizetype unquotedEnd(View input, qsizetype i, QChar separator, std::optional<std::int32_t> *number)
{
    const qsizetype from = i;
    const bool negative = QChar(input[i]) == u'-';
    bool digitsOnly = true;
    std::uint64_t magnitude = 0; // wraps harmlessly past ten digits, which are refused
    // Digits and letters lie above every separator and line end: one
    // comparison a character for most of them.
    const char16_t above = std::max(separator.unicode(), u'\r');
    for (i += negative ? 1 : 0; i < input.size(); ++i) {
        const char16_t c = QChar(input[i]).unicode();
        if (c >= u'0' && c <= u'9') {
            magnitude = magnitude * 10 + (c - u'0');
            continue;
        }
        if (c <= above && (c == separator.unicode() || isLineEnd(c)))
            break;
        digitsOnly = false;
    }
    const qsizetype digits = i - from - (negative ? 1 : 0);
    if (number != nullptr && digitsOnly)
        *number = plainDecimal(negative, digits, digits > 0 && QChar(input[i - digits]) == u'0', magnitude);
    return i;
}

// Reads an unquoted field from `i`, or the rest of one after its closing
// quote; returns where it ends.
template <class View>
qsizetype readUnquoted(View input, qsizetype i, QChar separator, Field<View> &field, bool fieldStart)
{
    std::optional<std::int32_t> number;
    const qsizetype end = unquotedEnd(input, i, separator, fieldStart ? &number : nullptr);
    if (number)
        field.setNumber(*number);
    else
        field.append(i, end);
    return end;
}

// Walks the input from the format's start field by field, handing each to
// `take(column, row, text)`, a plain number as such. Returns false as soon as
// a row or a column beyond the limits turns up. Spaced, a run of spaces parts
// two fields, and spaces before or after a line's fields make none.
template <class View, class Take>
bool readFields(View input, const Format &format, int maxRows, int maxColumns, Take take)
{
    const QChar separator = format.separator;
    const bool spaced = format.spaced;
    Field<View> field(input);
    bool started = false;
    int row = 0;
    int column = 0;
    const auto endField = [&] {
        if (column == maxColumns || row == maxRows)
            return false;
        field.visit([&](auto piece) { take(column, row, piece); });
        ++column;
        field.clear();
        started = false;
        return true;
    };
    const auto endRow = [&] {
        if (!(spaced && !started && column > 0) && !endField())
            return false;
        ++row;
        column = 0;
        return true;
    };
    const QChar fieldEnd = spaced ? QChar(u' ') : separator;
    for (qsizetype i = format.start; i < input.size(); ++i) {
        const QChar c = input[i];
        bool fits = true;
        if (spaced && c == u' ') {
            fits = !started || endField();
        } else if (c == Quote && !started) {
            started = true;
            i = readQuoted(input, i + 1, field);
        } else if (c == separator) {
            fits = endField();
        } else if (isLineEnd(c)) {
            i += lineEndLength(input, i) - 1;
            fits = endRow();
        } else {
            i = readUnquoted(input, i, fieldEnd, field, !started) - 1;
            started = true;
        }
        if (!fits)
            return false;
    }
    // The last row, unless the input ended with its line end.
    if (started || column > 0 || !field.isEmpty())
        return endRow();
    return true;
}

} // namespace DelimitedText
