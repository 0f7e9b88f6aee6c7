/*
 * Paints a gold-and-crimson medallion with QPainter and renders it to square icon images. Two path
 * builders make the shapes: pointed spikes, and petals with notched tips. paintEmblem stacks its
 * layers back to front, so each later fill covers part of an earlier one and the drawing order is
 * the design. All sizes scale with the radius, and the finer details are skipped when the radius
 * is 20 or less. emblemIcon sizes the radius so the longest spikes still fit inside the image.
 */
#include "emblem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

const QColor goldLight(0xfb, 0xe6, 0xae);
const QColor gold(0xe9, 0xc2, 0x7a);
const QColor goldDark(0x8a, 0x64, 0x27);
const QColor goldEdge(0x45, 0x2d, 0x10);

// The gradient runs diagonally across a square reaching radius in each direction. For centre
// (100,100) and radius 50 it goes from (50,50), light, to (150,150), dark, so every shape lit with
// it looks lit from the top left.
QLinearGradient goldGradient(QPointF centre, double radius)
{
    QLinearGradient g(centre + QPointF(-radius, -radius), centre + QPointF(radius, radius));
    g.setColorAt(0, goldLight);
    g.setColorAt(0.45, gold);
    g.setColorAt(1, goldDark);
    return g;
}

// A diamond from the centre outwards along the angle, half as wide as long.
QPainterPath spike(QPointF centre, double angle, double from, double to, double halfWidth)
{
    // dir is the unit vector along the angle, and side is dir turned 90 degrees, so halfWidth is
    // measured across the spike.
    const QPointF dir(std::cos(angle), std::sin(angle));
    const QPointF side(-dir.y(), dir.x());
    // The widest point lies 35% of the way out. For from 0.8r and to 1.1r, it falls at 0.905r.
    const double middle = from + (to - from) * 0.35;
    QPainterPath p;
    p.moveTo(centre + dir * from);
    p.lineTo(centre + dir * middle + side * halfWidth);
    p.lineTo(centre + dir * to);
    p.lineTo(centre + dir * middle - side * halfWidth);
    p.closeSubpath();
    return p;
}

// The petal is symmetric about its axis. Two cubics leave the centre and swell to width, and the
// quad between them takes its control point at 0.9 length, inside the tip, so the tip dips back
// into a shallow notch.
QPainterPath petal(QPointF centre, double angle, double length, double width)
{
    const QPointF dir(std::cos(angle), std::sin(angle));
    const QPointF side(-dir.y(), dir.x());
    const QPointF tip = centre + dir * length;
    QPainterPath p;
    p.moveTo(centre);
    p.cubicTo(centre + dir * (length * 0.25) + side * width, centre + dir * (length * 0.95) + side * (width * 0.9),
              tip + side * (width * 0.12));
    p.quadTo(centre + dir * (length * 0.9), tip - side * (width * 0.12));
    p.cubicTo(centre + dir * (length * 0.95) - side * (width * 0.9), centre + dir * (length * 0.25) - side * width,
              centre);
    p.closeSubpath();
    return p;
}

} // namespace

void paintEmblem(QPainter &painter, QPointF c, double r, bool withPoints)
{
    constexpr double pi = 3.14159265358979323846;
    // save and restore keep the caller's pen, brush and render hints unchanged after the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Hairlines would vanish in the small icons.
    const double line = std::max(0.6, r * 0.025);

    // The four diagonal spikes (45, 135, 225 and 315 degrees) reach 1.1r and are drawn first. The
    // four longer spikes on the axes, starting straight up, are drawn over them. All of them start
    // at 0.8r, so the disc drawn next hides their inner ends.
    if (withPoints) {
        painter.setPen(QPen(goldEdge, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(goldGradient(c, r * 1.2));
        for (int i = 0; i < 4; ++i)
            painter.drawPath(spike(c, pi / 4 + i * pi / 2, r * 0.8, r * 1.1, r * 0.16));
        for (int i = 0; i < 4; ++i)
            painter.drawPath(spike(c, -pi / 2 + i * pi / 2, r * 0.8, r * 1.22, r * 0.2));
    }

    painter.setPen(QPen(goldEdge, line));
    painter.setBrush(goldGradient(c, r));
    // The gold disc of full radius becomes the outer ring once the field covers its middle.
    painter.drawEllipse(c, r, r);

    // Beads on the ring.
    if (r > 20) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(goldDark);
        for (int i = 0; i < 24; ++i) {
            const double a = i * pi / 12 + pi / 24;
            painter.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * (r * 0.915), r * 0.03, r * 0.03);
        }
    }

    // The gradient's centre is shifted up and to the left, so the teal highlight sits off-centre
    // and fades to near black at the far edge.
    QRadialGradient field(c + QPointF(-r * 0.25, -r * 0.3), r * 1.05);
    field.setColorAt(0, QColor(0x2f, 0x76, 0x80));
    field.setColorAt(0.5, QColor(0x12, 0x38, 0x46));
    field.setColorAt(1, QColor(0x06, 0x14, 0x1e));
    painter.setPen(QPen(goldEdge, line));
    painter.setBrush(field);
    // This leaves a gold ring 0.17r wide around the field.
    painter.drawEllipse(c, r * 0.83, r * 0.83);
    if (r > 20) {
        painter.setPen(QPen(gold, line * 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, r * 0.77, r * 0.77);
    }

    // Gold sepals between the petals.
    painter.setPen(QPen(goldEdge, line * 0.6));
    painter.setBrush(goldGradient(c, r * 0.6));
    // The sepals are turned 36 degrees (pi/5) from the petal axes, so they show between the
    // petals. Being drawn before the petals, their inner parts are covered.
    for (int i = 0; i < 5; ++i)
        painter.drawPath(spike(c, -pi / 2 + pi / 5 + i * 2 * pi / 5, r * 0.1, r * 0.68, r * 0.07));

    // The radius 0.66r just exceeds the petal length of 0.64r, so the crimson is dark at the
    // centre and brightens towards the tips.
    QRadialGradient crimson(c, r * 0.66);
    crimson.setColorAt(0, QColor(0x7a, 0x14, 0x2a));
    crimson.setColorAt(0.35, QColor(0xc4, 0x34, 0x4b));
    crimson.setColorAt(0.75, QColor(0xe9, 0x52, 0x63));
    crimson.setColorAt(1, QColor(0xff, 0x9c, 0xa4));
    painter.setPen(QPen(QColor(0x4e, 0x0c, 0x1c), line * 0.8));
    painter.setBrush(crimson);
    // The five petals lie 72 degrees apart, the first pointing straight up because y grows
    // downwards.
    for (int i = 0; i < 5; ++i)
        painter.drawPath(petal(c, -pi / 2 + i * 2 * pi / 5, r * 0.64, r * 0.3));

    // A vein down each petal catches the light.
    if (r > 20) {
        painter.setPen(QPen(QColor(255, 200, 200, 110), line * 0.8, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 5; ++i) {
            const double a = -pi / 2 + i * 2 * pi / 5;
            const QPointF dir(std::cos(a), std::sin(a));
            painter.drawLine(c + dir * (r * 0.22), c + dir * (r * 0.5));
        }
    }

    // The disc of 0.15r covers the point where all the petal and sepal bases meet at the centre.
    QRadialGradient heart(c + QPointF(-r * 0.05, -r * 0.06), r * 0.18);
    heart.setColorAt(0, goldLight);
    heart.setColorAt(0.6, gold);
    heart.setColorAt(1, goldDark);
    painter.setPen(QPen(goldEdge, line * 0.8));
    painter.setBrush(heart);
    painter.drawEllipse(c, r * 0.15, r * 0.15);

    // Gloss over the upper half of the field.
    QLinearGradient gloss(c + QPointF(0, -r * 0.83), c + QPointF(0, r * 0.1));
    gloss.setColorAt(0, QColor(255, 255, 255, 60));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    // The ellipse spans from 0.8r above the centre to 0.15r below it, within the field. Its
    // gradient fades from faint white at the top to clear near the centre.
    painter.drawEllipse(QRectF(c.x() - r * 0.7, c.y() - r * 0.8, r * 1.4, r * 0.95));

    painter.restore();
}

QImage emblemIcon(int size)
{
    // The image is painted premultiplied, then converted to straight ARGB32 on return.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Dividing by 1.23 keeps the spikes, which reach 1.22 times the radius, inside the image. For
    // size 256, r is about 104.1 and the spikes reach about 127 of the 128 available. For size 16,
    // r is about 6.5, so the beads, inner ring and veins are skipped.
    const double radius = size / 2.0 / 1.23;
    paintEmblem(painter, QPointF(size / 2.0, size / 2.0), radius, true);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
