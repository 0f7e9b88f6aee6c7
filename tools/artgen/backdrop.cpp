/*
 * Paints the application's fixed backdrop image with QPainter: a dusk sky with stars and moon,
 * layered mountains with a castle and a waterfall valley, a blossom tree, a terrace wall, a
 * stepped gold frame, dark plates behind the form's controls, a gold start plate, a lantern and a
 * winged crest. paintBackdrop first builds one silhouette from the frame outline, the canopy, the
 * crest and the pendant. It then paints every layer back to front into one image, so later helpers
 * cover earlier ones, and cuts that image to the silhouette. Finally it slips a blurred dark copy
 * of the silhouette underneath as a drop shadow. Plate and glow positions come from Form:: and
 * Effects::, and every scattered placement comes from Sequence with a fixed seed.
 */
#include "backdrop.h"

#include "emblem.h"
#include "layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Used only to turn turns into radians for the random clump angles and the five petal angles.
constexpr double pi = 3.14159265358979323846;

// Shared palette: the gold tones feed goldSheen, diamonds, the wings and plate trims; goldEdge is
// the dark outline drawn around gold shapes; crimson fills the gems and the pennant.
const QColor gold(0xe9, 0xc2, 0x7a);
const QColor goldLight(0xfb, 0xe6, 0xae);
const QColor goldDark(0x8a, 0x64, 0x27);
const QColor goldEdge(0x45, 0x2d, 0x10);
const QColor crimson(0xe9, 0x52, 0x63);

// The frame's edges. The raised parts at the top corners leave the falling
// petals room; the narrower control deck below gives the outline its steps.
constexpr double frameLeft = 58;
constexpr double frameRight = 1472;
constexpr double frameTop = 108;
constexpr double raisedTop = 80;
constexpr double shoulderY = 770;
constexpr double deckLeft = 164;
constexpr double deckRight = 1372;
constexpr double deckBottom = 948;
constexpr double wallTop = 774;
// The stone band is stroked at twice this width, centred on the outline. Only the inner half
// survives the silhouette cut, so the band reaches bandWidth inside the outline, and
// inset(outline, bandWidth) traces its inner edge.
constexpr double bandWidth = 14;

// A fixed linear congruential sequence: the same art on every run.
struct Sequence
{
    // The whole generator state; the brace initialiser sets the seed, so each helper with its own
    // seed gets its own repeatable stream.
    quint32 state;
    double next()
    {
        // quint32 arithmetic wraps modulo 2^32, so this update is well defined for any state.
        state = state * 1664525u + 1013904223u;
        // Keeps the top 24 bits, whose period is longer than the low bits of such a generator, and
        // divides by 2^24 to give a value in [0, 1) that never reaches 1; e.g. state 0xFFFFFFFF
        // gives 16777215/16777216.
        return (state >> 8) / 16777216.0;
    }
    // Each call takes exactly one step, so adding, removing or reordering a call shifts every
    // value that follows from the same seed.
    double between(double low, double high) { return low + (high - low) * next(); }
};

// c is taken by value, so the caller's colour, often one of the shared palette constants, keeps
// its alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Traced clockwise from just past the top-left chamfer: along raisedTop, an S-curve down to
// frameTop, a shallow sag between x 830 and 1070 whose control points lie 22 below frameTop, back
// up to raisedTop, chamfered corners of size c, down to shoulderY, an S-curve in to the narrower
// deck, and the mirror of all that back up the left side.
QPainterPath frameOutline()
{
    const double c = 24;
    QPainterPath p;
    p.moveTo(frameLeft + c, raisedTop);
    p.lineTo(600, raisedTop);
    p.cubicTo(625, raisedTop, 625, frameTop, 650, frameTop);
    p.lineTo(830, frameTop);
    p.cubicTo(900, frameTop + 22, 1000, frameTop + 22, 1070, frameTop);
    p.lineTo(1296, frameTop);
    p.cubicTo(1322, frameTop, 1322, raisedTop, 1348, raisedTop);
    p.lineTo(frameRight - c, raisedTop);
    p.lineTo(frameRight, raisedTop + c);
    p.lineTo(frameRight, shoulderY);
    p.cubicTo(frameRight, shoulderY + 45, deckRight, shoulderY + 35, deckRight, shoulderY + 85);
    p.lineTo(deckRight, deckBottom - c);
    p.lineTo(deckRight - c, deckBottom);
    p.lineTo(deckLeft + c, deckBottom);
    p.lineTo(deckLeft, deckBottom - c);
    p.lineTo(deckLeft, shoulderY + 85);
    p.cubicTo(deckLeft, shoulderY + 35, frameLeft, shoulderY + 45, frameLeft, shoulderY);
    p.lineTo(frameLeft, raisedTop + c);
    p.closeSubpath();
    return p;
}

// A stroke of width 2*distance covers distance on both sides of the path, so subtracting it from
// the filled outline shrinks the area by distance (14 gives a stroker width of 28). Miter joins
// keep the shrunken corners sharp. The result is an area; stroking it draws a line parallel to the
// outline.
QPainterPath inset(const QPainterPath &path, double distance)
{
    QPainterPathStroker stroker;
    stroker.setWidth(2 * distance);
    stroker.setJoinStyle(Qt::MiterJoin);
    return path.subtracted(stroker.createStroke(path));
}

// The rounded lower edge of the pendant under the start plate, low enough
// to hold the whole of the start glow.
QPainterPath pendantEdge()
{
    // Centred on the start glow, with its lowest point 6 below the glow's bottom. The path is
    // open: two cubics run from 184 left of centre down to the bottom point and back up to 184
    // right, both ends 20 above deckBottom so the pendant overlaps the deck.
    const double x = Effects::startGlow.x();
    const double bottom = Effects::startGlow.y() + Effects::startGlowRadius + 6;
    QPainterPath p;
    p.moveTo(x - 184, deckBottom - 20);
    p.cubicTo(x - 158, bottom - 26, x - 70, bottom, x, bottom);
    p.cubicTo(x + 70, bottom, x + 158, bottom - 26, x + 184, deckBottom - 20);
    return p;
}

// Closing adds a straight top edge so the region can be filled and joined to the silhouette;
// paintPendant strokes only pendantEdge, so this top edge never gets a gold line.
QPainterPath pendantOutline()
{
    QPainterPath p = pendantEdge();
    p.closeSubpath();
    return p;
}

// The crest sits in a disc a little larger than its glow.
constexpr QPointF crestCentre = Effects::crestGlow;
// crestOutline widens this by one more unit, so the silhouette disc is slightly larger than the
// disc painted in paintCrest and keeps that disc's antialiased rim inside the mask.
constexpr double crestRadius = Effects::crestGlowRadius + 1.5;

// Given in absolute art coordinates. The left wing is never stored: it comes from mirrored() here
// and from a mirroring transform in paintWing.
QPainterPath rightWing()
{
    QPainterPath p;
    p.moveTo(690, 22);
    p.cubicTo(730, 12, 770, 8, 806, 12);
    p.cubicTo(806, 45, 796, 80, 776, 112);
    p.lineTo(690, 112);
    p.closeSubpath();
    return p;
}

QPainterPath mirrored(const QPainterPath &path, double axis)
{
    // The matrix maps x to 2*axis - x and leaves y alone; e.g. with axis 100, x 90 becomes 110.
    return QTransform(-1, 0, 0, 1, 2 * axis, 0).map(path);
}

QPainterPath crestOutline()
{
    QPainterPath disc;
    disc.addEllipse(crestCentre, crestRadius + 1, crestRadius + 1);
    const QPainterPath wing = rightWing();
    return disc.united(wing).united(mirrored(wing, crestCentre.x()));
}

// A circle in art coordinates; the same radius sets its part of the silhouette and the size of
// each tone drawn over it.
struct Puff
{
    QPointF centre;
    double radius;
};

// One clump of blossom: overlapping puffs around a centre.
void addClump(QVector<Puff> &out, Sequence &seq, QPointF centre, double size, int count)
{
    // The first puff sits at the centre with the full size; the loop adds count-1 smaller
    // satellites.
    out.push_back({centre, size});
    for (int i = 1; i < count; ++i) {
        const double a = seq.between(0, 2 * pi);
        const double d = size * seq.between(0.5, 1.05);
        // Satellites lie 0.5 to 1.05 of size from the centre, with the vertical offset scaled by
        // 0.7 so clumps spread wider than tall, and radii of 0.45 to 0.8 of size. Each satellite
        // draws three values from seq.
        out.push_back({centre + QPointF(std::cos(a) * d, std::sin(a) * d * 0.7), size * seq.between(0.45, 0.8)});
    }
}

// The left tree's canopy and the sprig in the upper right, back to front.
QVector<Puff> canopy()
{
    // paintBackdrop calls this once and hands the same puffs to both canopyOutline and
    // paintCanopy, so the silhouette matches the painted blossom exactly.
    Sequence seq{20240611u};
    QVector<Puff> out;
    const struct
    {
        QPointF centre;
        double size;
    } clumps[] = {
        {{150, 300}, 36}, {{96, 240}, 42}, {{180, 210}, 46}, {{300, 196}, 44}, {{430, 200}, 44},
        {{540, 236}, 40}, {{470, 272}, 32}, {{360, 250}, 30}, {{95, 160}, 42}, {{200, 140}, 44},
        {{330, 140}, 46}, {{460, 140}, 42}, {{570, 160}, 34}, {{100, 108}, 32}, {{255, 104}, 34},
        {{405, 110}, 32}, {{550, 118}, 30}, {{110, 462}, 28}, {{92, 330}, 30},
        {{1372, 118}, 20}, {{1448, 112}, 24}, {{1408, 146}, 22}, {{1450, 176}, 20},
    };
    // Count 8 gives one centre and seven satellites, so the 23 clumps yield 184 puffs. Each clump
    // uses 21 values, so inserting or moving a clump changes the shape of every clump after it.
    for (const auto &c : clumps)
        addClump(out, seq, c.centre, c.size, 8);
    return out;
}

// WindingFill keeps the overlap of two circles filled where odd-even filling would punch holes.
// simplified() merges the circles into one outline without inner edges, ready to unite with the
// frame.
QPainterPath canopyOutline(const QVector<Puff> &puffs)
{
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    for (const Puff &b : puffs)
        p.addEllipse(b.centre, b.radius, b.radius);
    return p.simplified();
}

// Builds a closed area under a ridge: up from bottom at the first x, along the points, and down at
// the last x. points must not be empty.
QPainterPath polyline(const QVector<QPointF> &points, double bottom)
{
    QPainterPath p;
    p.moveTo(points.first().x(), bottom);
    for (const QPointF &pt : points)
        p.lineTo(pt);
    p.lineTo(points.last().x(), bottom);
    p.closeSubpath();
    return p;
}

// Catmull-Rom curve through every point, turned into cubics with controls p1 + (p2 - p0)/6 and p2
// - (p3 - p1)/6; the end neighbours are clamped to the first and last points. For (0,0), (60,30),
// (120,0), the first control is (0,0) + (60,30)/6 = (10,5).
QPainterPath smoothLine(const QVector<QPointF> &pts, double bottom)
{
    QPainterPath p;
    p.moveTo(pts.first().x(), bottom);
    p.lineTo(pts.first());
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const QPointF p0 = pts[std::max(i - 1, 0)];
        const QPointF p1 = pts[i];
        const QPointF p2 = pts[i + 1];
        const QPointF p3 = pts[std::min(i + 2, int(pts.size()) - 1)];
        p.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
    }
    p.lineTo(pts.last().x(), bottom);
    p.closeSubpath();
    return p;
}

// Only y matters for the gradient; above top and below bottom it pads with a and b.
void fillVertical(QPainter &painter, const QPainterPath &path, double top, QColor a, double bottom, QColor b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    painter.fillPath(path, g);
}

void paintSky(QPainter &painter)
{
    // The gradient spans y 0 to 780 and pads below with its last colour; it fills the whole image,
    // and the terrace later covers its lower part.
    QLinearGradient sky(0, 0, 0, 780);
    sky.setColorAt(0, QColor(0x07, 0x10, 0x20));
    sky.setColorAt(0.3, QColor(0x0e, 0x22, 0x38));
    sky.setColorAt(0.62, QColor(0x1a, 0x44, 0x55));
    sky.setColorAt(0.8, QColor(0x4a, 0x3a, 0x50));
    sky.setColorAt(1, QColor(0x8a, 0x4a, 0x4c));
    painter.fillRect(QRectF(0, 0, kArtWidth, kArtHeight), sky);

    // Dusk glow low over the horizon.
    QRadialGradient dusk(QPointF(560, 560), 420);
    dusk.setColorAt(0, QColor(0xe9, 0x82, 0x63, 120));
    dusk.setColorAt(0.5, QColor(0xe9, 0x52, 0x63, 40));
    dusk.setColorAt(1, QColor(0xe9, 0x52, 0x63, 0));
    painter.fillRect(QRectF(0, 0, kArtWidth, kArtHeight), dusk);

    // 90 stars, each using four values from seq, scattered over x 60 to 1470 and y 90 to 360.
    Sequence seq{7771u};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        const QPointF at(seq.between(60, 1470), seq.between(90, 360));
        const double r = seq.between(0.8, 2.2);
        // Stars dim toward the horizon: the factor is 1 at y 90 and 1 - 270/420, about 0.36, at y
        // 360.
        const int alpha = int(seq.between(90, 230) * (1 - (at.y() - 90) / 420));
        // The gradient reaches zero alpha at the same radius as the drawn ellipse, so a star has
        // no hard edge.
        QRadialGradient star(at, r * 2.2);
        star.setColorAt(0, QColor(255, 246, 220, alpha));
        star.setColorAt(0.4, QColor(255, 246, 220, alpha / 2));
        star.setColorAt(1, QColor(255, 246, 220, 0));
        painter.setBrush(star);
        painter.drawEllipse(at, r * 2.2, r * 2.2);
    }
}

void paintMoon(QPainter &painter)
{
    // The halo is painted first with radius 120; the lit disc and its marks go on top.
    const QPointF c(1238, 168);
    const double r = 44;
    QRadialGradient halo(c, 120);
    halo.setColorAt(0, QColor(255, 236, 190, 120));
    halo.setColorAt(0.3, QColor(233, 194, 122, 50));
    halo.setColorAt(1, QColor(233, 194, 122, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(c, 120, 120);

    // The gradient centre sits up-left of the disc with a radius of 1.3r (57.2), so the disc is
    // brightest at the upper left and darkest at the lower right.
    QRadialGradient disc(c + QPointF(-12, -14), r * 1.3);
    disc.setColorAt(0, QColor(0xff, 0xf8, 0xe4));
    disc.setColorAt(0.6, QColor(0xf4, 0xe2, 0xb4));
    disc.setColorAt(1, QColor(0xd8, 0xbc, 0x86));
    painter.setBrush(disc);
    painter.drawEllipse(c, r, r);

    // Translucent marks blend with the disc beneath them rather than hiding it.
    painter.setBrush(QColor(0xb8, 0x9c, 0x6c, 60));
    painter.drawEllipse(c + QPointF(10, -8), 13, 10);
    painter.drawEllipse(c + QPointF(-14, 12), 9, 7);
    painter.drawEllipse(c + QPointF(16, 18), 6, 5);
}

// Snow on each peak that stands higher than both its neighbours.
void paintSnowCaps(QPainter &painter, const QVector<QPointF> &ridge, double depth, QColor snow)
{
    // The ridge's end points are never caps, and a peak needs a strictly smaller y than both
    // neighbours. So the divisions below never see a zero or negative height.
    painter.setPen(Qt::NoPen);
    for (int i = 1; i + 1 < ridge.size(); ++i) {
        const QPointF peak = ridge[i];
        const QPointF left = ridge[i - 1];
        const QPointF right = ridge[i + 1];
        if (peak.y() >= left.y() || peak.y() >= right.y())
            continue;
        // dl and dr are how far along each slope the cap ends, depth below the peak, clamped to 1
        // for a neighbour less than depth lower. Far peak (470,318) with neighbours (380,395) and
        // (540,370) at depth 34 gives dl about 0.44 and dr about 0.65, and both cap ends land at y
        // 352.
        const double dl = std::min(1.0, depth / (left.y() - peak.y()));
        const double dr = std::min(1.0, depth / (right.y() - peak.y()));
        const QPointF a = peak + (left - peak) * dl;
        const QPointF b = peak + (right - peak) * dr;
        QPainterPath cap;
        cap.moveTo(peak);
        cap.lineTo(b);
        cap.lineTo(peak + (b - peak) * 0.55 + QPointF(-4, depth * 0.25));
        cap.lineTo(peak + QPointF((a.x() + b.x()) / 2 - peak.x(), depth * 0.55));
        cap.lineTo(peak + (a - peak) * 0.6 + QPointF(3, depth * 0.3));
        cap.lineTo(a);
        cap.closeSubpath();
        // The snow fades from its own alpha at the peak to a third of it depth below.
        QLinearGradient g(0, peak.y(), 0, peak.y() + depth);
        g.setColorAt(0, snow);
        g.setColorAt(1, withAlpha(snow, snow.alpha() / 3));
        painter.fillPath(cap, g);
    }
}

// A full-width band of the given height centred on y, clear at both edges and at full colour along
// its middle.
void mist(QPainter &painter, double y, double height, QColor colour)
{
    QLinearGradient g(0, y - height / 2, 0, y + height / 2);
    g.setColorAt(0, withAlpha(colour, 0));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    painter.fillRect(QRectF(0, y - height / 2, kArtWidth, height), g);
}

// A far watchtower on the middle ridge, left of the news plate.
void paintWatchtower(QPainter &painter)
{
    // A tapering shaft with a pointed roof that overhangs by 8 each side, plus one lit window.
    QPainterPath tower;
    tower.moveTo(418, 545);
    tower.lineTo(422, 468);
    tower.lineTo(414, 468);
    tower.lineTo(431, 440);
    tower.lineTo(448, 468);
    tower.lineTo(440, 468);
    tower.lineTo(444, 545);
    tower.closeSubpath();
    painter.fillPath(tower, QColor(0x12, 0x2a, 0x36));
    painter.fillRect(QRectF(429, 478, 4, 7), QColor(0xff, 0xd0, 0x80));
}

void paintMountains(QPainter &painter)
{
    // The far range runs from x 30 to 1510 with a straight base at y 800. Its colour gradient
    // spans only 230 to 560, so everything below pads with the darker end.
    const QVector<QPointF> far = {
        {30, 470}, {110, 420}, {170, 440}, {260, 372}, {330, 410}, {380, 395}, {470, 318}, {540, 370},
        {600, 350}, {700, 260}, {770, 312}, {830, 296}, {905, 232}, {990, 300}, {1050, 282},
        {1100, 320}, {1170, 300}, {1260, 340}, {1330, 290}, {1400, 330}, {1450, 312}, {1510, 350},
    };
    fillVertical(painter, polyline(far, 800), 230, QColor(0x4a, 0x78, 0x84), 560, QColor(0x1b, 0x3e, 0x4c));
    // Snow and mist are painted right after the far range, so later layers cover them as well.
    paintSnowCaps(painter, far, 34, QColor(0xd8, 0xe8, 0xe6, 200));
    mist(painter, 440, 120, QColor(0x9c, 0xc4, 0xc8, 60));

    // The cliff and castle stand between the far range and the moon's halo.
    const QVector<QPointF> crag = {
        {1040, 380}, {1066, 336}, {1080, 318}, {1092, 292}, {1104, 280}, {1114, 258}, {1128, 246},
        {1300, 244}, {1314, 258}, {1326, 268}, {1336, 292}, {1350, 306}, {1364, 334}, {1392, 380},
    };
    // The crag's end points and its polyline base share y 380, so its foot is flat. The castle,
    // painted later, has its bodies end at y 248, just on the crag's top at 244 to 246.
    fillVertical(painter, polyline(crag, 380), 240, QColor(0x0b, 0x17, 0x23), 380, QColor(0x18, 0x34, 0x41));
    // Moonlit faces on the crag's flanks.
    const QVector<QPointF> faces[] = {
        {{1300, 244}, {1314, 258}, {1326, 268}, {1336, 292}, {1318, 300}, {1306, 270}},
        {{1336, 292}, {1350, 306}, {1364, 334}, {1344, 340}, {1330, 312}},
        {{1128, 246}, {1114, 258}, {1104, 280}, {1116, 290}, {1124, 266}},
    };
    // Each face reuses vertices of the crag outline, so the translucent highlight lines up with
    // the crag's edge.
    for (const QVector<QPointF> &face : faces) {
        QPainterPath f;
        f.addPolygon(QPolygonF(face));
        f.closeSubpath();
        painter.fillPath(f, QColor(0x3c, 0x66, 0x72, 110));
    }
    // Two dark crevices drawn with a pen, which is cleared again so that later ellipse and rect
    // calls draw no outline.
    painter.setPen(QPen(QColor(0x08, 0x14, 0x1e, 160), 1.5));
    painter.drawLine(QPointF(1180, 250), QPointF(1172, 330));
    painter.drawLine(QPointF(1246, 250), QPointF(1258, 312));
    painter.setPen(Qt::NoPen);

    const QVector<QPointF> middle = {
        {30, 590}, {140, 520}, {250, 560}, {350, 490}, {470, 545}, {590, 480}, {720, 540}, {860, 492},
        {1000, 548}, {1120, 505}, {1250, 560}, {1340, 478}, {1420, 530}, {1510, 505},
    };
    // The middle and near ranges use smoothLine, so they are rolling, unlike the jagged polyline
    // peaks of the far range.
    fillVertical(painter, smoothLine(middle, 800), 470, QColor(0x22, 0x4a, 0x58), 700, QColor(0x10, 0x26, 0x31));
    mist(painter, 596, 90, QColor(0xe9, 0x8a, 0x7a, 30));
    // Drawn after the pink mist, so the tower stays crisp rather than hazed.
    paintWatchtower(painter);

    const QVector<QPointF> near = {
        {30, 690}, {200, 650}, {350, 688}, {500, 640}, {650, 684}, {800, 655}, {1000, 690}, {1150, 648},
        {1300, 676}, {1400, 626}, {1510, 660},
    };
    fillVertical(painter, smoothLine(near, 800), 620, QColor(0x13, 0x2c, 0x36), 780, QColor(0x08, 0x14, 0x1b));
}

void paintValley(QPainter &painter)
{
    // Falls from a ledge into a lake that holds the sky's glow.
    const QVector<QPointF> ledge = {{1346, 672}, {1362, 636}, {1376, 622}, {1408, 618}, {1424, 630}, {1440, 668}};
    // The ledge is filled down to 716, where the lake takes over.
    fillVertical(painter, polyline(ledge, 716), 618, QColor(0x1e, 0x3a, 0x44), 716, QColor(0x0a, 0x17, 0x1e));
    QPainterPath rim;
    // The rim runs only from ledge[1] to ledge[4], along the lit top, and skips the two base
    // points.
    rim.moveTo(ledge[1]);
    for (int i = 2; i + 1 < ledge.size(); ++i)
        rim.lineTo(ledge[i]);
    painter.strokePath(rim, QPen(QColor(0x78, 0xaa, 0xb4, 110), 1.5));

    // The falls narrow from 44 wide at the bottom (1370 to 1414) to 26 at the lip (1378 to 1404).
    QPainterPath falls;
    falls.moveTo(1378, 622);
    falls.lineTo(1404, 621);
    falls.cubicTo(1406, 660, 1410, 690, 1414, 714);
    falls.lineTo(1370, 714);
    falls.cubicTo(1374, 690, 1377, 660, 1378, 622);
    falls.closeSubpath();
    QLinearGradient water(0, 621, 0, 714);
    water.setColorAt(0, QColor(0x8c, 0xc0, 0xc4, 170));
    water.setColorAt(1, QColor(0xe8, 0xf6, 0xf2, 235));
    painter.fillPath(falls, water);
    painter.setPen(QPen(QColor(0x3c, 0x6c, 0x76, 120), 1.5, Qt::SolidLine, Qt::RoundCap));
    // The streaks fan out from x 1391: e.g. x 1384 ends at 1380.5 and x 1399 at 1403.
    for (const double x : {1384.0, 1392.0, 1399.0})
        painter.drawLine(QPointF(x, 630), QPointF(x + (x - 1391) * 0.5, 700));
    painter.setPen(Qt::NoPen);

    // Pines on the far shore, dark against the haze over the water.
    QLinearGradient haze(0, 672, 0, 712);
    haze.setColorAt(0, QColor(0x9c, 0xc4, 0xc8, 0));
    haze.setColorAt(1, QColor(0x9c, 0xc4, 0xc8, 90));
    painter.fillRect(QRectF(1160, 672, 340, 40), haze);
    // Pine steps of 9 to 16 come from seq. Trunks between x 1372 and 1414 are skipped to keep the
    // falls clear; a skipped step draws no height value, so it uses one value fewer.
    Sequence seq{5150u};
    QPainterPath pines;
    pines.setFillRule(Qt::WindingFill);
    // Each pine is a triangle with a half-width of 0.28 of its height; WindingFill keeps
    // overlapping triangles solid.
    for (double x = 1186; x < 1480; x += seq.between(9, 16)) {
        if (x > 1372 && x < 1414)
            continue;
        const double h = seq.between(12, 28);
        pines.moveTo(x - h * 0.28, 716);
        pines.lineTo(x, 716 - h);
        pines.lineTo(x + h * 0.28, 716);
        pines.closeSubpath();
    }
    painter.fillPath(pines, QColor(0x0a, 0x18, 0x20));

    QPainterPath lake;
    lake.moveTo(1180, 726);
    lake.cubicTo(1240, 704, 1330, 700, 1400, 708);
    lake.cubicTo(1440, 704, 1480, 704, 1500, 712);
    lake.lineTo(1500, 770);
    lake.lineTo(1180, 770);
    lake.closeSubpath();
    fillVertical(painter, lake, 700, QColor(0x4c, 0x7e, 0x86), 770, QColor(0x1a, 0x3a, 0x46));

    painter.setPen(QPen(QColor(0xf6, 0xe0, 0xb0, 110), 2, Qt::SolidLine, Qt::RoundCap));
    // Each row is {x start, x end, y} of one horizontal glint.
    const double ripples[][3] = {{1318, 1352, 722}, {1430, 1460, 724}, {1340, 1376, 734}, {1412, 1448, 738},
                                 {1296, 1334, 748}, {1380, 1430, 752}, {1240, 1270, 740}};
    for (const auto &r : ripples)
        painter.drawLine(QPointF(r[0], r[2]), QPointF(r[1], r[2]));

    QRadialGradient spray(QPointF(1394, 712), 46);
    spray.setColorAt(0, QColor(0xe8, 0xf6, 0xf2, 150));
    spray.setColorAt(1, QColor(0xe8, 0xf6, 0xf2, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(spray);
    painter.drawEllipse(QPointF(1394, 712), 46, 22);
}

void paintCastle(QPainter &painter)
{
    // Every part goes into one path that is simplified and filled once, so the castle is a single
    // flat silhouette in stone.
    const QColor stone(0x0a, 0x13, 0x1f);
    QPainterPath castle;
    castle.setFillRule(Qt::WindingFill);
    // Each tower body reaches down to y 248, the castle's common base. Its roof triangle overhangs
    // the body by 4 on each side.
    const auto tower = [&castle](double x, double top, double w, double roofHeight) {
        castle.addRect(QRectF(x, top, w, 248 - top));
        QPainterPath roof;
        roof.moveTo(x - 4, top);
        roof.lineTo(x + w / 2, top - roofHeight);
        roof.lineTo(x + w + 4, top);
        roof.closeSubpath();
        castle.addPath(roof);
    };
    // The curtain wall carries eight merlons on a 20-unit spacing and the keep five on 14. Each
    // merlon overlaps its wall's top by a unit, so simplified() fuses them.
    castle.addRect(QRectF(1136, 214, 160, 34));
    for (int i = 0; i < 8; ++i)
        castle.addRect(QRectF(1140 + i * 20, 206, 10, 9));
    castle.addRect(QRectF(1176, 176, 64, 40));
    for (int i = 0; i < 5; ++i)
        castle.addRect(QRectF(1176 + i * 14, 168, 8, 9));
    tower(1196, 156, 24, 22);
    tower(1128, 192, 22, 28);
    tower(1270, 186, 22, 30);
    tower(1160, 198, 16, 18);
    // The flagpole's right edge at x 1209 is where the pennant starts.
    castle.addRect(QRectF(1207, 127, 2, 9));
    painter.fillPath(castle.simplified(), stone);

    // Pennant on the keep.
    QPainterPath flag;
    flag.moveTo(1209, 128);
    flag.quadTo(1218, 129, 1226, 132);
    flag.quadTo(1218, 134, 1209, 136);
    flag.closeSubpath();
    painter.fillPath(flag, crimson);

    painter.setPen(Qt::NoPen);
    // Each window gets a soft glow of radius 9 around its centre before its bright rect is filled
    // on top.
    const QRectF windows[] = {{1204, 164, 5, 8}, {1186, 186, 4, 7}, {1226, 186, 4, 7}, {1136, 204, 4, 7},
                              {1278, 198, 4, 7}, {1166, 226, 4, 6}, {1250, 228, 4, 6}, {1206, 224, 5, 9}};
    for (const QRectF &w : windows) {
        QRadialGradient glow(w.center(), 9);
        glow.setColorAt(0, QColor(0xff, 0xc8, 0x6a, 120));
        glow.setColorAt(1, QColor(0xff, 0xc8, 0x6a, 0));
        painter.setBrush(glow);
        painter.drawEllipse(w.center(), 9, 9);
        painter.setBrush(QColor(0xff, 0xd8, 0x8a));
        painter.drawRect(w);
    }
}

// Stone courses of the terrace wall in front of the valley.
void paintTerrace(QPainter &painter)
{
    // The wall runs from wallTop to the bottom of the image. Its gradient ends at deckBottom and
    // pads darker below.
    const QRectF wall(0, wallTop, kArtWidth, kArtHeight - wallTop);
    QLinearGradient g(0, wallTop, 0, deckBottom);
    g.setColorAt(0, QColor(0x1f, 0x3c, 0x46));
    g.setColorAt(0.5, QColor(0x13, 0x29, 0x32));
    g.setColorAt(1, QColor(0x0a, 0x17, 0x1d));
    painter.fillRect(wall, g);

    painter.setPen(QPen(QColor(0x05, 0x0e, 0x13, 150), 2));
    const double course = 38;
    // Courses are 38 high, starting 20 below wallTop, just under the coping. Vertical joints come
    // every 120, with odd rows shifted by 60, which gives a staggered bond.
    for (int row = 0; wallTop + 20 + row * course < kArtHeight; ++row) {
        const double y = wallTop + 20 + row * course;
        painter.drawLine(QPointF(0, y), QPointF(kArtWidth, y));
        const double offset = row % 2 ? 60 : 0;
        for (double x = offset; x < kArtWidth; x += 120)
            painter.drawLine(QPointF(x, y), QPointF(x, y + course));
    }
    painter.setPen(QPen(QColor(0x6a, 0x9a, 0xa0, 40), 1));
    for (int row = 0; wallTop + 22 + row * course < kArtHeight; ++row) {
        const double y = wallTop + 22 + row * course;
        painter.drawLine(QPointF(0, y), QPointF(kArtWidth, y));
    }

    // Coping along the top, lit from above.
    QLinearGradient coping(0, wallTop - 6, 0, wallTop + 20);
    coping.setColorAt(0, QColor(0x5a, 0x7e, 0x82));
    coping.setColorAt(0.25, QColor(0x2c, 0x4c, 0x55));
    coping.setColorAt(1, QColor(0x10, 0x22, 0x2a));
    // Painted after the courses, so the coping covers any joint lines above the first course.
    painter.fillRect(QRectF(0, wallTop - 6, kArtWidth, 26), coping);
    painter.setPen(QPen(withAlpha(gold, 150), 1.5));
    painter.drawLine(QPointF(0, wallTop - 5), QPointF(kArtWidth, wallTop - 5));
}

// Flat caps and miter joins keep the corners sharp where strokes follow the chamfered outline.
void stroke(QPainter &painter, const QPainterPath &path, QBrush brush, double width)
{
    painter.strokePath(path, QPen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

// Bands of light repeating along a gold trim, six across the rectangle.
QLinearGradient goldSheen(QRectF over)
{
    // setFinalStop replaces the constructor's bottom-right end, so one pass of the gradient spans
    // a sixth of the rect in each direction; ReflectSpread mirrors it beyond. For a 600 by 120
    // rect, one pass runs from the top-left to an offset of (100, 20).
    QLinearGradient g(over.topLeft(), over.bottomRight());
    g.setSpread(QGradient::ReflectSpread);
    g.setFinalStop(over.topLeft() + QPointF(over.width() / 6, over.height() / 6));
    g.setColorAt(0, goldLight);
    g.setColorAt(0.5, gold);
    g.setColorAt(1, goldDark);
    return g;
}

// The gem is 2*size tall and 1.4*size wide, shaded from a lighter to a darker version of fill
// along its diagonal.
void diamond(QPainter &painter, QPointF at, double size, QColor fill)
{
    QPainterPath p;
    p.moveTo(at + QPointF(0, -size));
    p.lineTo(at + QPointF(size * 0.7, 0));
    p.lineTo(at + QPointF(0, size));
    p.lineTo(at + QPointF(-size * 0.7, 0));
    p.closeSubpath();
    QLinearGradient g(at + QPointF(-size, -size), at + QPointF(size, size));
    g.setColorAt(0, fill.lighter(150));
    g.setColorAt(1, fill.darker(160));
    painter.setPen(QPen(goldEdge, 1.2));
    painter.setBrush(g);
    painter.drawPath(p);
    painter.setPen(QPen(withAlpha(gold, 200), 1));
    painter.setBrush(Qt::NoBrush);
    // Translate, scale, translate back scales the gem's outline by 1.45 about its own centre,
    // giving a translucent gold ring. The painter is left with a gold pen and no brush.
    painter.drawPath(QTransform().translate(at.x(), at.y()).scale(1.45, 1.45).translate(-at.x(), -at.y()).map(p));
}

// Stone band and gold trims along the inside of the outline.
void paintFrame(QPainter &painter, const QPainterPath &outline)
{
    // The band's outer half is cut away later by the silhouette mask, except where the canopy,
    // crest or pendant extend the silhouette.
    const QRectF all(0, 0, kArtWidth, kArtHeight);
    QLinearGradient band(0, 0, kArtWidth, kArtHeight);
    band.setColorAt(0, QColor(0x1e, 0x3e, 0x48));
    band.setColorAt(0.5, QColor(0x13, 0x2c, 0x35));
    band.setColorAt(1, QColor(0x1a, 0x36, 0x40));
    // Three strokes share the outline: the wide stone band, a 7-wide gold sheen and a thin dark
    // edge. Each later one is drawn over the earlier ones.
    stroke(painter, outline, band, 2 * bandWidth);
    stroke(painter, outline, goldSheen(all), 7);
    stroke(painter, outline, goldEdge, 1.5);

    // The inner edge gets a dark 6-wide line and a 2.5-wide gold line. A faint line inset by 9
    // lies 5 outside that edge, on the band itself.
    const QPainterPath inner = inset(outline, bandWidth);
    painter.strokePath(inner, QPen(QColor(0, 0, 0, 110), 6));
    stroke(painter, inner, goldSheen(all), 2.5);
    stroke(painter, inset(outline, bandWidth - 5), QColor(0xe9, 0xc2, 0x7a, 70), 1);

    // Crimson gems sit 22 in from the four chamfered corners, and two more sit 30 above the
    // shoulders on the side bands.
    const QPointF corners[] = {{frameLeft + 22, raisedTop + 22}, {frameRight - 22, raisedTop + 22},
                               {deckLeft + 22, deckBottom - 22}, {deckRight - 22, deckBottom - 22},
                               {frameLeft + 7, shoulderY - 30}, {frameRight - 7, shoulderY - 30}};
    for (const QPointF &c : corners)
        diamond(painter, c, 9, crimson);
    // Small gold gems at y 240, 390, 540 and 690 on both sides; the next step, 840, fails the
    // test.
    for (double y = 240; y < 700; y += 150) {
        diamond(painter, QPointF(frameLeft + 7, y), 5, gold);
        diamond(painter, QPointF(frameRight - 7, y), 5, gold);
    }
}

// Plates are painted in the order: shadow layers, vertical fill, gold sheen border, then for
// ornate plates an inner line and three gems.
void plate(QPainter &painter, const QRectF &r, double radius, QColor top, QColor bottom, bool ornate)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    // A soft shadow lifts the plate off the art.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath s;
        s.addRoundedRect(r.adjusted(-i * 2, -i * 2 + 3, i * 2, i * 2 + 3), radius + i * 2, radius + i * 2);
        painter.fillPath(s, QColor(0, 0, 0, 22));
    }
    fillVertical(painter, p, r.top(), top, r.bottom(), bottom);
    painter.strokePath(p, QPen(goldSheen(r), 2));
    if (!ornate)
        return;
    QPainterPath innerLine;
    // The inner line is inset 6 and keeps a corner radius of at least 2 even for small radii.
    innerLine.addRoundedRect(r.adjusted(6, 6, -6, -6), std::max(2.0, radius - 5), std::max(2.0, radius - 5));
    painter.strokePath(innerLine, QPen(withAlpha(gold, 70), 1));
    diamond(painter, QPointF(r.left(), r.center().y()), 7, crimson);
    diamond(painter, QPointF(r.right(), r.center().y()), 7, crimson);
    diamond(painter, QPointF(r.center().x(), r.top()), 6, gold);
}

void paintPlates(QPainter &painter)
{
    const QColor darkTop(9, 24, 32, 222);
    const QColor darkBottom(4, 11, 17, 238);

    plate(painter, Form::news.adjusted(-14, -14, 14, 14), 12, darkTop, darkBottom, true);
    // The second label ends well before its box; the valley shows past it.
    plate(painter, Form::radios.adjusted(-16, -8, -36, 8), 26, QColor(4, 12, 18, 140), QColor(6, 15, 22, 160), false);
    // One plate spans both window buttons, from the minimise button's top-left to the exit
    // button's bottom-right, with a 10 margin.
    plate(painter, QRectF(Form::minimise.topLeft(), Form::exit.bottomRight()).adjusted(-10, -10, 10, 10), 14,
          QColor(8, 18, 26, 230), QColor(4, 10, 16, 240), false);
    // The two window buttons draw no text of their own: the plaque shows
    // what they do.
    const QPen mark(withAlpha(gold, 230), 4, Qt::SolidLine, Qt::RoundCap);
    // The minimise mark is a 22-long bar 8 below its button's centre; the exit mark is two 20 by
    // 20 diagonals.
    const QPointF low = Form::minimise.center() + QPointF(0, 8);
    painter.setPen(mark);
    painter.drawLine(low - QPointF(11, 0), low + QPointF(11, 0));
    const QPointF cross = Form::exit.center();
    painter.drawLine(cross - QPointF(10, 10), cross + QPointF(10, 10));
    painter.drawLine(cross + QPointF(-10, 10), cross + QPointF(10, -10));
    painter.setPen(Qt::NoPen);

    // The plate unites both status labels and leaves more room above (18) than below (10).
    const QRectF status = Form::statusUpper.united(Form::statusLower).adjusted(-16, -18, 16, 10);
    plate(painter, status, 12, darkTop, darkBottom, true);
    QPainterPath groove;
    // The progress bar sits in a dark groove rather than on its own plate.
    groove.addRoundedRect(Form::progress.adjusted(-8, -6, 8, 6), 12, 12);
    painter.fillPath(groove, QColor(0, 0, 0, 140));
    painter.strokePath(groove, QPen(withAlpha(gold, 90), 1));

    plate(painter, Form::buttonRow.adjusted(-10, -7, 10, 7), 30, QColor(0x16, 0x2b, 0x33), QColor(0x08, 0x13, 0x19),
          false);
    // Gems between the light-text buttons and the gold start plate.
    diamond(painter, QPointF(Form::startGame.left() - 20, Form::buttonRow.center().y()), 8, crimson);
    diamond(painter, QPointF(Form::startGame.right() + 20, Form::buttonRow.center().y()), 8, crimson);
}

void paintStartPlate(QPainter &painter)
{
    // The start plate is built as a shadow five layers deep, each moved down 4, then a gold rim,
    // then the face inset 6 from the rim.
    const QRectF outer = Form::startGame.adjusted(-10, -9, 10, 9);
    QPainterPath rim;
    rim.addRoundedRect(outer, 20, 20);
    for (int i = 1; i <= 5; ++i) {
        QPainterPath s;
        s.addRoundedRect(outer.adjusted(-i * 2, -i * 2 + 4, i * 2, i * 2 + 4), 20 + i * 2, 20 + i * 2);
        painter.fillPath(s, QColor(0, 0, 0, 26));
    }
    QLinearGradient rimGold(outer.topLeft(), outer.bottomLeft());
    rimGold.setColorAt(0, QColor(0xf2, 0xd6, 0x92));
    rimGold.setColorAt(1, QColor(0x7a, 0x55, 0x1e));
    painter.fillPath(rim, rimGold);
    painter.strokePath(rim, QPen(goldEdge, 2));

    const QRectF face = outer.adjusted(6, 6, -6, -6);
    QPainterPath facePath;
    facePath.addRoundedRect(face, 15, 15);
    // The stops at 0.45 and 0.55 lie close together, so the face changes tone sharply across its
    // middle.
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, QColor(0xfd, 0xec, 0xbb));
    fill.setColorAt(0.45, QColor(0xef, 0xcb, 0x84));
    fill.setColorAt(0.55, QColor(0xe3, 0xb4, 0x66));
    fill.setColorAt(1, QColor(0xc9, 0x93, 0x45));
    painter.fillPath(facePath, fill);
    painter.strokePath(facePath, QPen(QColor(0x9a, 0x6c, 0x2a), 1.5));

    QPainterPath shine;
    // The gloss covers the top of the face, inset 8 at the sides and 4 at the top, with a height
    // of 0.45 of the face minus 4, and fades to clear at 0.45 of the face height.
    shine.addRoundedRect(face.adjusted(8, 4, -8, -face.height() * 0.55), 10, 10);
    QLinearGradient gloss(face.topLeft(), face.topLeft() + QPointF(0, face.height() * 0.45));
    gloss.setColorAt(0, QColor(255, 255, 245, 110));
    gloss.setColorAt(1, QColor(255, 255, 245, 0));
    painter.fillPath(shine, gloss);
}

void paintPendant(QPainter &painter)
{
    // The fill runs from the deck's lower edge down to the pendant's lowest point.
    const QPainterPath p = pendantOutline();
    QLinearGradient g(0, deckBottom - 20, 0, p.boundingRect().bottom());
    g.setColorAt(0, QColor(0x1a, 0x34, 0x3e));
    g.setColorAt(1, QColor(0x0b, 0x18, 0x1f));
    painter.fillPath(p, g);
    const QPainterPath edge = pendantEdge();
    painter.strokePath(edge, QPen(goldSheen(p.boundingRect()), 7));
    painter.strokePath(edge, QPen(goldEdge, 1.5));
    // A crimson gem between two short gold rules, at fixed art coordinates.
    diamond(painter, QPointF(770, 980), 12, crimson);
    painter.setPen(QPen(withAlpha(gold, 160), 1.5));
    painter.drawLine(QPointF(680, 980), QPointF(750, 980));
    painter.drawLine(QPointF(790, 980), QPointF(860, 980));
}

// A tapered limb along a cubic, lit a little on its right flank.
void limb(QPainter &painter, QPointF a, QPointF c1, QPointF c2, QPointF b, double from, double to)
{
    // Samples the cubic Bézier at 49 values of t, computing each point and its derivative. The
    // derivative is turned 90 degrees and normalised, and each point is offset by a radius that
    // runs linearly from from to to.
    const int steps = 48;
    QVector<QPointF> left, right, lit;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1 - t;
        const QPointF at = a * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + b * (t * t * t);
        const QPointF tangent = (c1 - a) * (3 * u * u) + (c2 - c1) * (6 * u * t) + (b - c2) * (3 * t * t);
        const double length = std::hypot(tangent.x(), tangent.y());
        // The highlight lies on the -normal side. For a limb drawn upward, with tangent (0,-1),
        // the normal is (1,0), so the lit strip is on the smaller-x side.
        const QPointF normal(-tangent.y() / length, tangent.x() / length);
        const double r = from + (to - from) * t;
        left.push_back(at + normal * r);
        right.push_back(at - normal * r);
        lit.push_back(at - normal * (r * 0.45));
    }
    QPainterPath body;
    body.moveTo(left.first());
    for (const QPointF &pt : left)
        body.lineTo(pt);
    // Running the left edge forward and the right edge backward makes one closed outline around
    // the limb.
    for (int i = right.size() - 1; i >= 0; --i)
        body.lineTo(right[i]);
    body.closeSubpath();
    painter.fillPath(body, QColor(0x1a, 0x10, 0x17));

    QPainterPath highlight;
    highlight.moveTo(right.first());
    for (int i = 0; i < right.size(); ++i)
        highlight.lineTo(right[i]);
    for (int i = lit.size() - 1; i >= 0; --i)
        highlight.lineTo(lit[i]);
    highlight.closeSubpath();
    painter.fillPath(highlight, QColor(0x3a, 0x26, 0x32));
}

void paintLimbs(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    // The trunk rises from y 800 to (228,305), tapering from a half-width of 30 to 14. The
    // branches start on the trunk, and the last limb carries the upper-right sprig.
    limb(painter, {240, 800}, {262, 640}, {170, 480}, {228, 305}, 30, 14);
    limb(painter, {222, 440}, {170, 400}, {120, 340}, {96, 220}, 11, 4);
    limb(painter, {228, 310}, {300, 215}, {420, 170}, {560, 134}, 12, 4);
    limb(painter, {226, 320}, {215, 230}, {205, 170}, {195, 120}, 10, 4);
    limb(painter, {290, 230}, {380, 270}, {480, 285}, {580, 230}, 8, 3);
    limb(painter, {205, 560}, {160, 530}, {130, 500}, {104, 466}, 8, 3);
    limb(painter, {1476, 150}, {1450, 140}, {1420, 128}, {1372, 116}, 7, 2.5);
}

void paintCanopy(QPainter &painter, const QVector<Puff> &puffs)
{
    painter.setPen(Qt::NoPen);

    // Three flat tones per puff, each smaller and higher: shade, body, light.
    const struct
    {
        QColor colour;
        double scale;
        double lift;
    } tones[] = {
        {QColor(0x6e, 0x16, 0x2c), 1.0, 0.0},
        {QColor(0xb8, 0x32, 0x4c), 0.82, 0.14},
        {QColor(0xe2, 0x52, 0x66), 0.6, 0.3},
        {QColor(0xf4, 0x8e, 0x9a), 0.3, 0.5},
    };
    // Each tone is drawn over all puffs before the next, so a light tone never hides under a
    // neighbour's shade. A puff of radius 40 in the 0.3-lift tone moves by (-6,-12) and has radius
    // 24.
    for (const auto &tone : tones) {
        painter.setBrush(tone.colour);
        for (const Puff &b : puffs) {
            const QPointF at = b.centre + QPointF(-0.5 * tone.lift, -tone.lift) * b.radius;
            painter.drawEllipse(at, b.radius * tone.scale, b.radius * tone.scale);
        }
    }

    // Single flowers dotted over the canopy.
    Sequence seq{99173u};
    // About half the puffs get a flower. A skipped puff uses only one value from seq.
    for (const Puff &b : puffs) {
        if (seq.next() < 0.5)
            continue;
        const QPointF at = b.centre + QPointF(seq.between(-0.5, 0.3), seq.between(-0.6, 0.1)) * b.radius;
        // Petals are at least 3 across, even on small puffs.
        const double s = std::max(3.0, b.radius * 0.16);
        painter.setBrush(QColor(0xff, 0xe4, 0xe6));
        for (int k = 0; k < 5; ++k) {
            // Five petals 72 degrees apart, each turned by up to one extra radian so flowers don't
            // look stamped.
            const double a = k * 2 * pi / 5 + seq.next();
            painter.drawEllipse(at + QPointF(std::cos(a), std::sin(a)) * s * 0.8, s * 0.55, s * 0.55);
        }
        painter.setBrush(gold);
        painter.drawEllipse(at, s * 0.3, s * 0.3);
    }
}

void paintFireflies(QPainter &painter)
{
    // Sixteen glows scattered under the left tree, over x 80 to 620 and y 360 to 740.
    Sequence seq{31337u};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 16; ++i) {
        const QPointF at(seq.between(80, 620), seq.between(360, 740));
        const double r = seq.between(5, 9);
        QRadialGradient glow(at, r);
        glow.setColorAt(0, QColor(0xff, 0xf0, 0xb0, 220));
        glow.setColorAt(0.25, QColor(0xf6, 0xd2, 0x7a, 120));
        glow.setColorAt(1, QColor(0xe9, 0xc2, 0x7a, 0));
        painter.setBrush(glow);
        painter.drawEllipse(at, r, r);
    }
}

// Petals already fallen on the coping of the wall.
void paintFallenPetals(QPainter &painter)
{
    // 22 petals on the coping, between x 80 and 330.
    Sequence seq{4242u};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 22; ++i) {
        const QPointF at(seq.between(80, 330), seq.between(wallTop - 3, wallTop + 8));
        // save and restore keep each petal's translate and rotate from building on the next.
        painter.save();
        painter.translate(at);
        painter.rotate(seq.between(-40, 40));
        painter.setBrush(QColor(0xf0, 0x7c, 0x8c).darker(100 + int(seq.between(0, 40))));
        painter.drawEllipse(QPointF(0, 0), seq.between(3, 5), seq.between(1.5, 2.5));
        painter.restore();
    }
}

void paintLantern(QPainter &painter)
{
    // The lantern hangs from the exit button: the chain starts 10 below it and stops 38 above the
    // lantern's centre, where the cap's top is.
    const QPointF c = Effects::lanternGlow;
    const double chainTop = Form::exit.bottom() + 10;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(goldDark, 2));
    // Oval links 9 tall every 9 units, so neighbouring links touch end to end.
    for (double y = chainTop; y < c.y() - 38; y += 9)
        painter.drawEllipse(QRectF(c.x() - 3, y, 6, 9));

    QRadialGradient halo(c, 80);
    halo.setColorAt(0, QColor(255, 190, 110, 150));
    halo.setColorAt(0.4, QColor(255, 150, 70, 50));
    halo.setColorAt(1, QColor(255, 150, 70, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(c, 80, 80);

    // The glass is a hexagon 38 wide at its middle and 52 tall, lit by a flame gradient centred 4
    // below the lantern's centre.
    QPainterPath glass;
    glass.moveTo(c + QPointF(-14, -26));
    glass.lineTo(c + QPointF(14, -26));
    glass.lineTo(c + QPointF(19, 0));
    glass.lineTo(c + QPointF(14, 26));
    glass.lineTo(c + QPointF(-14, 26));
    glass.lineTo(c + QPointF(-19, 0));
    glass.closeSubpath();
    QRadialGradient flame(c + QPointF(0, 4), 26);
    flame.setColorAt(0, QColor(0xff, 0xf6, 0xd0));
    flame.setColorAt(0.4, QColor(0xff, 0xc0, 0x5a));
    flame.setColorAt(1, QColor(0xc0, 0x4a, 0x2a));
    painter.fillPath(glass, flame);
    painter.setPen(QPen(goldSheen(glass.boundingRect()), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glass);
    painter.drawLine(c + QPointF(0, -26), c + QPointF(0, 26));

    QPainterPath cap;
    cap.moveTo(c + QPointF(-20, -26));
    cap.lineTo(c + QPointF(-8, -38));
    cap.lineTo(c + QPointF(8, -38));
    cap.lineTo(c + QPointF(20, -26));
    cap.closeSubpath();
    // The cap carries a round knob whose circle adds to the cap's fill region.
    cap.addEllipse(c + QPointF(0, -42), 5, 5);
    QPainterPath base;
    base.moveTo(c + QPointF(-17, 26));
    base.lineTo(c + QPointF(17, 26));
    base.lineTo(c + QPointF(6, 36));
    base.lineTo(c + QPointF(0, 46));
    base.lineTo(c + QPointF(-6, 36));
    base.closeSubpath();
    // Cap and base each take a sheen sized to their own bounds, so the sheen bands scale with the
    // part.
    for (const QPainterPath &part : {cap, base}) {
        painter.fillPath(part, goldSheen(part.boundingRect()));
        painter.strokePath(part, QPen(goldEdge, 1.2));
    }
}

// With mirror set, the reflection is combined with the painter's current transform. The gradient
// and the feathers, given in the right wing's coordinates, then flip with the wing; restore undoes
// the flip.
void paintWing(QPainter &painter, const QPainterPath &wing, bool mirror)
{
    QLinearGradient g(690, 10, 800, 112);
    g.setColorAt(0, goldLight);
    g.setColorAt(0.5, gold);
    g.setColorAt(1, goldDark);
    painter.save();
    if (mirror)
        painter.setTransform(QTransform(-1, 0, 0, 1, 2 * crestCentre.x(), 0), true);
    painter.fillPath(wing, g);
    // Feathers: each a curve from the root to the trailing edge.
    const double tips[][2] = {{800, 40}, {792, 66}, {780, 92}};
    for (const auto &tip : tips) {
        QPainterPath f;
        // Feather roots move down half as fast as their tips: tip y 40, 66 and 92 give roots at
        // 34, 47 and 60.
        f.moveTo(700, 24 + (tip[1] - 20) * 0.5);
        f.quadTo(750, tip[1] - 12, tip[0], tip[1]);
        painter.strokePath(f, QPen(goldEdge, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.strokePath(f.translated(0, 3), QPen(withAlpha(goldLight, 160), 1.2, Qt::SolidLine, Qt::RoundCap));
    }
    painter.strokePath(wing, QPen(goldEdge, 2));
    painter.restore();
}

// The wings go first, then a dark disc 3 below the crest centre as a shadow, then the emblem on
// top.
void paintCrest(QPainter &painter)
{
    const QPainterPath wing = rightWing();
    paintWing(painter, wing, false);
    paintWing(painter, wing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawEllipse(crestCentre + QPointF(0, 3), crestRadius, crestRadius);
    paintEmblem(painter, crestCentre, crestRadius, false);
}

// A separable box blur of the alpha channel, three passes: a soft shadow.
QImage blurred(const QImage &alpha, int radius)
{
    // Alpha8 keeps only the alpha channel; the colour of the input is dropped.
    QImage a = alpha.convertToFormat(QImage::Format_Alpha8);
    const int w = a.width();
    const int h = a.height();
    // One buffer sized for the longer side is reused for every row and column. Each line is copied
    // into it first, so the sums read unblurred values while the image is overwritten.
    QVector<int> line(std::max(w, h));
    // Three box passes in each direction give a smooth falloff close to a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar *row = a.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = row[x];
            // Each window is 2*radius+1 wide, and pixels past the edge repeat the edge value. With
            // radius 3, a lone 255 in a row becomes 36 across seven pixels, since 255/7 truncates.
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += line[std::clamp(x + k, 0, w - 1)];
                // Integer division truncates, so each pass can only lower the sum slightly, never
                // raise it past 255.
                row[x] = uchar(sum / (2 * radius + 1));
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = a.scanLine(y)[x];
            for (int y = 0; y < h; ++y) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += line[std::clamp(y + k, 0, h - 1)];
                a.scanLine(y)[x] = uchar(sum / (2 * radius + 1));
            }
        }
    }
    return a;
}

} // namespace

QImage paintBackdrop()
{
    // The frame fill is the base, and the canopy, crest and pendant reach beyond it, so the cut
    // and the shadow follow all four shapes.
    const QPainterPath frame = frameOutline();
    const QVector<Puff> puffs = canopy();
    const QPainterPath silhouette =
        frame.united(canopyOutline(puffs)).united(crestOutline()).united(pendantOutline());

    // The image starts transparent. Only the silhouette survives the later cut, so anything
    // painted outside it is discarded.
    QImage art(kArtWidth, kArtHeight, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        // The painter's scope ends before the image is painted again below, so each image has one
        // active painter at a time.
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSky(painter);
        paintMoon(painter);
        paintMountains(painter);
        paintCastle(painter);
        paintValley(painter);
        paintLimbs(painter);
        paintTerrace(painter);
        paintFallenPetals(painter);
        paintFireflies(painter);
        // The frame comes after the scene so its band covers the scene's edges. The canopy and
        // crest come after the frame so they overlap its band.
        paintFrame(painter, frame);
        paintPendant(painter);
        paintPlates(painter);
        paintStartPlate(painter);
        paintLantern(painter);
        paintCanopy(painter, puffs);
        paintCrest(painter);
    }

    // The mask is opaque black inside the silhouette and clear outside, with antialiased edges.
    QImage mask(kArtWidth, kArtHeight, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(silhouette, Qt::black);
    }

    QImage shadow(kArtWidth, kArtHeight, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The blurred mask is drawn 3 down at 70% opacity. SourceIn then recolours it to
        // near-black while keeping its alpha.
        const QImage soft = blurred(mask, 3);
        QPainter painter(&shadow);
        painter.setClipRect(QRect(QPoint(7, 5), QPoint(1527, 1016)));
        painter.setOpacity(0.7);
        painter.drawImage(QPoint(0, 3), soft);
        painter.setOpacity(1);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), QColor(2, 6, 10));
    }

    {
        QPainter painter(&art);
        // DestinationIn keeps the art only where the mask has alpha, trimming the sky, the band's
        // outer half and every other overflow to the silhouette.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, mask);
        // DestinationOver puts the shadow beneath the art, so it shows only where the art is clear
        // or partly clear, mostly just below the silhouette's edge.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.drawImage(0, 0, shadow);
    }
    // Returned unpremultiplied.
    return art.convertToFormat(QImage::Format_ARGB32);
}
