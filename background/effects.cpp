/*
 * Pure functions of time that give each background effect's values in the design space: the glow
 * pulse and the three glows, the position, angle, size and colour of each petal, and the centre of
 * the sweep.
 */
#include "background/effects.h"

#include <cmath>

double glowPulse(double t)
{
    // Ranges from 0 to 1 with a period of 2π / 1.6, about 3.93 s.
    return std::sin(1.6 * t) * 0.5 + 0.5;
}

Glow glowAt(int index, double pulse)
{
    // Alphas are truncated toward zero: the steps show in the picture.
    switch (index) {
    case 0:
        return {QPointF(652, 90), 82, QColor(205, 225, 255), static_cast<int>(pulse * 13 + 8)};
    case 1:
        return {QPointF(1390, 402), 65, QColor(255, 147, 56), static_cast<int>(pulse * 28 + 12)};
    default:
        return {QPointF(770, 867), 135, QColor(255, 227, 143), static_cast<int>(pulse * 23 + 10)};
    }
}

Petal petalAt(int i, double t)
{
    const double fall = static_cast<double>((i % 9) + 24) * t + static_cast<double>(37 * i);
    // Petals wrap every 650 units: fall = 700 gives wraps = 1 and y = 150, so y always stays
    // within 100 to 750.
    const int wraps = static_cast<int>(std::floor(fall / 650));
    const double y = (fall + 100) - static_cast<double>(650 * wraps);
    // Petals whose index is a multiple of 5 sway around x = 1420; the others spread from 55 to
    // 574.
    const double x = i % 5 != 0
        ? std::sin(i + 0.8 * t) * 24 + static_cast<double>((73 * i) % 520 + 55)
        : std::sin(i + t) * 24 + 1420;
    const double angle = static_cast<double>((i % 5) + 14) * t + static_cast<double>(29 * i);
    const double size = static_cast<double>((i & 3) + 3);
    const QColor colour(255, 90 + 24 * (i & 3), 150 + 20 * (i % 3), 130);
    return {QPointF(x, y), angle, size, colour};
}

double sweepCentre(double t)
{
    const double q = t / 5.5;
    const int period = static_cast<int>(std::floor(q));
    // Rises from 630 to 910 over each 5.5 s period, then jumps back to 630.
    return (q - period) * 280 + 630;
}
