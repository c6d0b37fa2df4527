#pragma once

#include <QColor>

// WCAG's contrast ratio of two colours, from 1 (none) to 21.
[[nodiscard]] double contrast(const QColor &one, const QColor &other);

// `colour`, or the first tenth of the way from it toward `strongest` that
// stands out against `background` at `ratio` (WCAG asks 3 : 1 of what a user
// must see); `strongest` itself if none does.
[[nodiscard]] QColor readableOn(const QColor &colour, const QColor &background, const QColor &strongest,
                                double ratio = 3.0);
