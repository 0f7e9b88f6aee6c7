#pragma once

#include <QPointF>
#include <QRectF>

// Where the form and the animated effects sit, so that the art leaves room
// for the one and coverage for the other. Art pixels throughout.

constexpr int kArtWidth = 1536;
constexpr int kArtHeight = 1024;

// The art is shown scaled by 0.625 in the 960 x 640 window.
constexpr QRectF fromWindow(double x, double y, double w, double h)
{
    return QRectF(x * 1.6, y * 1.6, w * 1.6, h * 1.6);
}

namespace Form {
constexpr QRectF minimise = fromWindow(811, 130, 29, 27);
constexpr QRectF exit = fromWindow(846, 130, 29, 27);
constexpr QRectF news = fromWindow(414, 212, 422, 168);
constexpr QRectF radios = fromWindow(466, 404, 382, 25); // both resolution buttons
constexpr QRectF statusUpper = fromWindow(218, 451, 540, 20);
constexpr QRectF progress = fromWindow(220, 480, 538, 8);
constexpr QRectF statusLower = fromWindow(218, 496, 540, 15);
constexpr QRectF buttonRow = fromWindow(129, 527, 707, 31);
constexpr QRectF startGame = fromWindow(401, 515, 163, 51);
}

namespace Effects {
constexpr QPointF crestGlow(652, 90);
constexpr double crestGlowRadius = 82;
constexpr QPointF lanternGlow(1390, 402);
constexpr QPointF startGlow(770, 867);
constexpr double startGlowRadius = 135;
}
