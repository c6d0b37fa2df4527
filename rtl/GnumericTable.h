#pragma once

#include "rtl/SheetBlock.h"

#include <QByteArrayView>

#include <cstdint>

// gnumeric's own clipboard format, application/x-gnumeric: the copied range
// as gnumeric's XML (a gnm:ClipboardRange), which alone says which rows and
// columns are hidden, which cells a merge covers, and each number's true value.
namespace GnumericTable {

// The copied range as SheetBlock's rule lands it, a formula's cell by the
// value gnumeric writes beside it. gnumeric's XML holds no shown text: a
// number in a date, time, percent, currency or boolean format, a boolean, and
// an error (written in English, shown in the user's language) go into the
// block empty and into `shownElsewhere`; a string lands as it is.
//
// Bounded however hostile the bytes: more than mostBytes(limits) are refused
// (OverLimit) before any is parsed; libxml2's own limits hold text, names and
// nesting; hidden rows and columns are counted as runs, never one by one; a
// range whose visible rows or columns pass the limits is `tooLarge` as soon
// as its rows and columns are known, before any cell is filled.
[[nodiscard]] SheetBlock read(QByteArrayView xml, const SheetLimits &limits, SheetProgress &progress);

// The most bytes read() takes: gnumeric writes about 60 a cell of numbers,
// so 1 KiB a cell the limits allow (long texts, styles) and 1 MiB for the
// document's head, at most 4 GiB.
[[nodiscard]] std::int64_t mostBytes(const SheetLimits &limits);

// Whether a number cell of gnumeric's format `format` (as Excel writes
// formats: "0.00", "#,##0", "0;[Red]0", "dd.mm.yyyy") shows `value` (as
// gnumeric writes one: "2.5", "-7") as a number, rounded perhaps: so its true
// value lands. Not so a date, time, percent or currency, or a section that
// shows no digits of it.
[[nodiscard]] bool showsNumber(QByteArrayView format, QByteArrayView value);

} // namespace GnumericTable
