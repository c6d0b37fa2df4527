#pragma once

#include "rtl/SheetBlock.h"

#include <QByteArrayView>

#include <cstdint>

// The cells of an OpenDocument spreadsheet package: the zip LibreOffice Calc
// puts on the clipboard for a copied block ("Star Embed Source (XML)"), or an
// .ods file.
namespace OdfTable {

// The block of the package's first table, landed as SheetBlock.h says. Calc
// puts a copied block at its own place on the sheet, after empty rows and
// cells, and names its corner where settings.xml says where an embedded
// sheet's shown area starts (PositionLeft, PositionTop of its one view); the
// block starts there, or where a cell's content lies further up or left, and
// ends with the last row and column holding content, as Calc itself takes
// such a package when it pastes one. A file saved by Calc names no such
// corner: its block starts at its first cell's content.
//
// content.xml is inflated a chunk at a time into libxml2's streaming reader,
// never whole, so that time and memory stay bounded however hostile the
// package. Refused, with nothing read:
//   - Damaged: no zip, no content.xml in it, XML that is not well formed, cut
//     short or with a document type (a content.xml never has one, an entity
//     bomb needs one), elements nested past libxml2's 256, no table;
//   - OverLimit: content.xml declared or inflating past mostContentBytes(),
//     a cell's text past MostCellText bytes, the texts kept past
//     mostTextCharacters();
//   - Cancelled, as soon as the chunk being read is done.
// A block past the limits is `tooLarge` as soon as that shows, before a cell
// of it is kept: a run of a value repeated a billion times is never walked.
// `progress` counts the bytes of content.xml inflated, out of its declared size.
[[nodiscard]] SheetBlock read(QByteArrayView package, const SheetLimits &limits, SheetProgress &progress);

// Calc writes 126 bytes of content.xml a cell of plain numbers, about 200 for
// a styled currency: 512 a cell the grid holds leaves room for short texts,
// and 16 MiB for the styles before the table. At most 4 GiB whatever the limits.
[[nodiscard]] std::int64_t mostContentBytes(const SheetLimits &limits);
// 64 characters a cell the grid holds, and one cell's longest text beside.
[[nodiscard]] std::int64_t mostTextCharacters(const SheetLimits &limits);
constexpr std::int64_t MostCellText = 1 << 20;

} // namespace OdfTable
