/*
 * Measures how far two colours stand apart and, with that measure, shifts one toward a stronger
 * colour until it is readable.
 */
#include "vcl/ReadableColour.h"

#include <algorithm>
#include <cmath>

double contrast(const QColor &one, const QColor &other)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    // The order of the arguments does not matter; equal colours give 1, black and white 1.05 /
    // 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background, const QColor &strongest, double ratio)
{
    QColor mixed = colour;
    // A colour that already passes returns unchanged, alpha included; step 10 yields `strongest`
    // even if that misses the ratio.
    for (int step = 1; step <= 10 && contrast(mixed, background) < ratio; ++step) {
        const float toward = static_cast<float>(step) / 10.0F;
        const auto mix = [toward](float from, float to) { return from + (to - from) * toward; };
        // Mixed from `colour`, not the last mix, so steps stay even tenths; the result is opaque.
        mixed = QColor::fromRgbF(mix(colour.redF(), strongest.redF()), mix(colour.greenF(), strongest.greenF()),
                                 mix(colour.blueF(), strongest.blueF()));
    }
    return mixed;
}
