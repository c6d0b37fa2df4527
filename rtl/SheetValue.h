#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <optional>

// A spreadsheet's true value of a number cell, as it lands in a grid.
namespace SheetValue {

// `value` as a spreadsheet file writes a number ("2.5", "-7", "1E+15",
// "1.5e-05"), exactly, without passing through a double: an integer as
// IntToStr writes one ("1000", "-7", "0" for -0), however large; any other
// number as the plain decimal it is, with `decimalSeparator` ("2,5",
// "0,00001"). std::nullopt for what is no such number, or one whose exponent
// would write past 400 digits.
[[nodiscard]] std::optional<QString> landed(QByteArrayView value, QChar decimalSeparator);

} // namespace SheetValue
