#pragma once

#include <QColor>
#include <QPointF>

// The arithmetic of one background frame, in the art's 1536 x 1024 design
// space. The renderer draws exactly what these functions return.

constexpr double kDesignWidth = 1536.0;
constexpr double kDesignHeight = 1024.0;
constexpr int kGlowCount = 3;
constexpr int kPetalCount = 24;

struct Glow
{
    QPointF centre;
    double radius;
    QColor colour; // opaque; the alpha travels separately
    int alpha;
};

struct Petal
{
    QPointF position;
    double angle; // degrees
    double size;
    QColor colour;
};

double glowPulse(double t);
Glow glowAt(int index, double pulse);
Petal petalAt(int i, double t);
double sweepCentre(double t);
