/*
 * Tests the animated background in two layers: the effects' formulas against fixed numbers, and
 * VelmoraAnimatedFrame's rendering, which must be the same for the same time, keep the art's
 * alpha, stretch to any host size and give colours matching an independent model of the design.
 * The widget itself is then checked for its place in the window, its transparency to the mouse,
 * its timer and when that timer repaints. initTestCase writes two art files into a scratch
 * directory, and the rendering tests load them. Each test builds its own frame through Stage or
 * the preview window, so no frame state passes from one test to the next.
 */
#include "testsupport.h"

#include "background/animatedframe.h"
#include "background/effects.h"

#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTransform>
#include <QWindow>

#include <cmath>

namespace {

// The real art; the fixture and flat art made in initTestCase are used where exact pixels matter.
const QString kArt = QStringLiteral(":/velmora_kestrine/background-v1.png");

// Counts events of the chosen types that reach the objects it watches.
class EventCounter : public QObject
{
public:
    // types are the event types that count; the filter never consumes an event, so watching an
    // object changes nothing about its delivery.
    explicit EventCounter(std::initializer_list<QEvent::Type> types) : m_types(types) {}

    void watch(QObject *object) { object->installEventFilter(this); }
    void reset() { count = 0; }

    int count = 0;

protected:
    // Returning false lets each event go on to its receiver after it has been counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_types.contains(event->type()))
            ++count;
        return false;
    }

private:
    QList<QEvent::Type> m_types;
};

// Remembers the first widget that a press was delivered to; the press
// reaches the platform window first.
class PressSpy : public QObject
{
public:
    // Null until a widget receives a press; later presses, and the same press propagating to
    // parents, leave it unchanged.
    QObject *receiver = nullptr;

protected:
    // Installed on the application, it sees every delivery; the QWindow is not a widget, so its
    // copy of the press is skipped and the first widget to get the press is kept.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !receiver)
            receiver = watched;
        return false;
    }
};

// The frame needs a host of the size it is to fill.
struct Stage
{
    // Top-level and owned by value; the frame is its child and is deleted with it.
    QWidget host;
    VelmoraAnimatedFrame *frame;

    // The host is sized before the frame is built on it, so the frame starts out at the host's
    // size.
    Stage(const QSize &size, const QString &art)
    {
        host.resize(size);
        frame = new VelmoraAnimatedFrame(&host, art);
    }
};

// The art alone at the frame's size, stretched without keeping its aspect, as a reference; a
// missing file gives a null image.
QImage scaledArt(const QString &art, const QSize &size)
{
    return QImage(art).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Compares whole QRgb values, alpha included, over area with inclusive edges; both images must
// cover that area.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Walks a's size, so b must be at least as large.
int differingAlphas(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qAlpha(a.pixel(x, y)) != qAlpha(b.pixel(x, y));
    return count;
}

int transparentPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 0;
    return count;
}

// The flat, opaque art of the probe fixture.
const QColor kFlat(40, 50, 60);

// One effect's share of a pixel: its colour and the alpha (0 to 255) it
// reaches there.
struct Tint
{
    // Named as in the covering column of the probe rows: "glow 1" to "glow 3", "petal N" or
    // "sweep".
    QString effect;
    QColor colour;
    // Already scaled by the effect's fall-off at that point.
    double alpha;
};

// The effects that the design puts on a point of its 1536 x 1024 space at
// time t, in drawing order, worked out from the design's numbers alone.
QVector<Tint> designTints(double t, const QPointF &point)
{
    QVector<Tint> tints;
    // Oscillates between 0 and 1: at t = 1.0, sin 1.6 = 0.99957 gives 0.999787.
    const double pulse = std::sin(1.6 * t) * 0.5 + 0.5;
    const struct
    {
        QPointF centre;
        double radius;
        QColor colour;
        // Truncated to an int: at t = 1.0 the first glow gets 13 * 0.999787 + 8 = 20.997, so 20;
        // at t = 0, with pulse 0.5, it gets 14.
        int alpha;
    } glows[] = {
        {QPointF(652, 90), 82, QColor(205, 225, 255), int(pulse * 13 + 8)},
        {QPointF(1390, 402), 65, QColor(255, 147, 56), int(pulse * 28 + 12)},
        {QPointF(770, 867), 135, QColor(255, 227, 143), int(pulse * 23 + 10)},
    };
    // Glow 1 at (652, 90) has radius 82, so a probe centred at (740.5, 90) is 88.5 away and gets
    // nothing from it.
    for (int n = 0; n < 3; ++n) {
        // Brightest at the centre, fading linearly to nothing at the radius.
        const double distance = QLineF(glows[n].centre, point).length();
        if (distance < glows[n].radius)
            tints.append({QStringLiteral("glow %1").arg(n + 1), glows[n].colour,
                          glows[n].alpha * (1 - distance / glows[n].radius)});
    }

    // The 24 petals. Every fifth sways around x = 1420, the others around (73 i mod 520) + 55:
    // petal 1 at t = 0 sits at sin 1 * 24 + 128 = 148.195.
    for (int i = 0; i < 24; ++i) {
        const double x = i % 5 != 0 ? std::sin(i + 0.8 * t) * 24 + (73 * i) % 520 + 55 : std::sin(i + t) * 24 + 1420;
        // Falls (i mod 9) + 24 units a second from a start of 37 i, wrapping every 650 units below
        // y = 100: petal 17 at t = 1.0 reaches 32 + 629 = 661, which wraps to 11, so y = 111.
        const double y = std::fmod(((i % 9) + 24) * t + 37 * i, 650) + 100;
        // Sizes 3 to 6, set by the low two bits of the index.
        const double s = (i & 3) + 3;
        QPainterPath outline;
        // Two cubics from (-s, 0) to (s, 0) and back, so the shape scales with the size.
        outline.moveTo(-s, 0);
        outline.cubicTo(0, -1.4 * s, 1.8 * s, -0.6 * s, s, 0);
        outline.cubicTo(0, 1.1 * s, -0.8 * s, 0.7 * s, -s, 0);
        QTransform placed;
        placed.translate(x, y);
        // Degrees, turning at (i mod 5) + 14 a second from a start of 29 i: petal 23 starts at
        // 667.
        placed.rotate(((i % 5) + 14) * t + 29 * i);
        // Plain containment of the placed outline, with no anti-aliasing; every petal has alpha
        // 130.
        if (placed.map(outline).contains(point))
            tints.append({QStringLiteral("petal %1").arg(i), QColor(255, 90 + 24 * (i & 3), 150 + 20 * (i % 3)), 130});
    }

    // A 40-unit band, alpha 45 at its middle, seen only inside the rectangle.
    const double u = std::fmod(t, 5.5) / 5.5 * 280 + 630;
    // The band's middle u runs from 630 to 910 every 5.5 s: at t = 1.0, 280 / 5.5 = 50.909 gives
    // 680.909.
    const double fromMiddle = qAbs(point.x() - u);
    // Both the clip rectangle and the band's half-width of 20 must hold; the fall-off is linear
    // from the middle.
    if (QRectF(645, 835, 250, 66).contains(point) && fromMiddle < 20)
        tints.append({QStringLiteral("sweep"), QColor(255, 249, 220), 45 * (1 - fromMiddle / 20)});
    return tints;
}

// Source-atop over an opaque pixel is plain alpha blending.
QColor blend(const QColor &under, const Tint &tint)
{
    // The result is opaque, as the flat art is, and stays in floating point until the caller
    // compares it.
    const double a = tint.alpha / 255.0;
    return QColor::fromRgbF(tint.colour.redF() * a + under.redF() * (1 - a),
                            tint.colour.greenF() * a + under.greenF() * (1 - a),
                            tint.colour.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

class BackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void effectArithmetic_data();
    void effectArithmetic();

    void sameTimeGivesTheSameImage_data();
    void sameTimeGivesTheSameImage();
    void timesDifferInColourNotInAlpha();
    void artAlphaIsKept_data();
    void artAlphaIsKept();
    void otherHostSizeStretchesArtAndEffects_data();
    void otherHostSizeStretchesArtAndEffects();
    void unreadableArtLeavesTheFrameTransparent();
    void effectsTintTheProbedPixels_data();
    void effectsTintTheProbedPixels();

    void installedFrameInTheWindow();
    void pressOnTheBackgroundReachesTheCentralWidget();
    void attachResizesTheHostFirstAndLowersTheFrame();
    void frameTimerGuards_data();
    void frameTimerGuards();
    void widgetPaintsTheRenderedFrame_data();
    void widgetPaintsTheRenderedFrame();

private:
    // Removed with its files when the test object is destroyed, after the last test.
    QTemporaryDir m_scratch;
    // Path of the fixture art described above initTestCase.
    QString m_fixture;
    // Path of the opaque art filled with kFlat.
    QString m_flat;
};

// An art that is transparent where most effects land. At t = 0 its opaque
// patch holds petal 0 and nothing else; glow 1 lies on its half-transparent one.
void BackgroundTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QImage art(1536, 1024, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    // Source replaces pixels, so the second patch gets exactly alpha 100 rather than a blend with
    // the clear background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The opaque patch covers 1380 to 1459 by 40 to 159, around petal 0 at (1420, 100).
    painter.fillRect(QRect(1380, 40, 80, 120), QColor(120, 120, 120));
    // The half-transparent patch covers 560 to 739 by 0 to 179, which holds all of glow 1's disc,
    // 570 to 734 by 8 to 172.
    painter.fillRect(QRect(560, 0, 180, 180), QColor(40, 60, 90, 100));
    // The painter must end before the image is refilled and saved.
    painter.end();
    m_fixture = m_scratch.filePath(QStringLiteral("fixture.png"));
    QVERIFY(art.save(m_fixture));

    // The same image, refilled with the flat opaque colour.
    art.fill(kFlat);
    m_flat = m_scratch.filePath(QStringLiteral("flat.png"));
    QVERIFY(art.save(m_flat));
}

// Rows are named like "t=1 alpha 2". Expected doubles are matched within 1e-6 and anything else
// exactly; index picks the glow or petal and is ignored for pulse and sweep.
void BackgroundTest::effectArithmetic_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("expected");

    const auto row = [](double t, const char *quantity, int index, const QVariant &expected) {
        QTest::addRow("t=%g %s %d", t, quantity, index) << t << QString::fromLatin1(quantity) << index << expected;
    };
    const auto petalColour = [](int green, int blue) { return QVariant(QColor(255, green, blue, 130)); };

    // At t = 0 the pulse is 0.5, so the glows get 6.5 + 8, 14 + 12 and 11.5 + 10, truncated to 14,
    // 26 and 21.
    row(0, "pulse", 0, 0.5);
    row(0, "alpha", 0, 14);
    row(0, "alpha", 1, 26);
    row(0, "alpha", 2, 21);
    row(0, "x", 0, 1420.0);
    row(0, "y", 0, 100.0);
    row(0, "angle", 0, 0.0);
    row(0, "size", 0, 3.0);
    row(0, "colour", 0, petalColour(90, 150));
    row(0, "x", 1, 148.195304);
    row(0, "y", 1, 137.0);
    row(0, "angle", 1, 29.0);
    row(0, "size", 1, 4.0);
    row(0, "colour", 1, petalColour(114, 170));
    row(0, "y", 17, 729.0);
    row(0, "x", 23, 153.690710);
    row(0, "y", 23, 301.0);
    row(0, "angle", 23, 667.0);
    row(0, "size", 23, 6.0);
    row(0, "colour", 23, petalColour(162, 190));
    row(0, "sweep", 0, 630.0);

    row(1.0, "pulse", 0, 0.999787);
    row(1.0, "alpha", 0, 20);
    row(1.0, "alpha", 1, 39);
    row(1.0, "alpha", 2, 32);
    row(1.0, "x", 0, 1440.195304);
    row(1.0, "y", 0, 124.0);
    row(1.0, "angle", 0, 14.0);
    row(1.0, "x", 1, 151.372343);
    row(1.0, "y", 1, 162.0);
    row(1.0, "angle", 1, 44.0);
    row(1.0, "y", 17, 111.0);
    row(1.0, "sweep", 0, 680.909091);

    // sin 3.84 = -0.643 puts the pulse near its low point, so all three alphas drop.
    row(2.4, "pulse", 0, 0.178501);
    row(2.4, "alpha", 0, 10);
    row(2.4, "alpha", 1, 16);
    row(2.4, "alpha", 2, 14);
    row(2.4, "x", 7, 577.606715);
    row(2.4, "y", 7, 433.4);
    row(2.4, "angle", 7, 241.4);
    row(2.4, "size", 7, 6.0);
    row(2.4, "colour", 7, petalColour(162, 170));
    row(2.4, "x", 22, 78.522075);
    row(2.4, "y", 22, 331.2);
    row(2.4, "angle", 22, 676.4);
    row(2.4, "size", 22, 5.0);
    row(2.4, "colour", 22, petalColour(138, 170));
    row(2.4, "sweep", 0, 752.181818);

    row(5.5, "pulse", 0, 0.792459);
    row(5.5, "alpha", 0, 18);
    row(5.5, "alpha", 1, 34);
    row(5.5, "alpha", 2, 28);
    row(5.5, "x", 0, 1403.067032);
    row(5.5, "y", 0, 232.0);
    row(5.5, "angle", 0, 77.0);
    row(5.5, "y", 23, 460.5);
    row(5.5, "angle", 23, 760.5);
    // 5.5 s is one sweep period, so the middle is back at 630, as it is again at 11.0.
    row(5.5, "sweep", 0, 630.0);

    // Petal 8 has fallen exactly 650 units here: it starts again at the top.
    row(11.0625, "y", 8, 100.0);
    row(11.0, "sweep", 0, 630.0);
}

// petal is computed for every row but read only for the petal quantities. An unknown quantity
// leaves actual invalid, which the check below reports with its name.
void BackgroundTest::effectArithmetic()
{
    QFETCH(double, t);
    QFETCH(QString, quantity);
    QFETCH(int, index);
    QFETCH(QVariant, expected);

    const Petal petal = petalAt(index, t);
    QVariant actual;
    if (quantity == QLatin1String("pulse"))
        actual = glowPulse(t);
    else if (quantity == QLatin1String("alpha"))
        actual = glowAt(index, glowPulse(t)).alpha;
    else if (quantity == QLatin1String("x"))
        actual = petal.position.x();
    else if (quantity == QLatin1String("y"))
        actual = petal.position.y();
    else if (quantity == QLatin1String("angle"))
        actual = petal.angle;
    else if (quantity == QLatin1String("size"))
        actual = petal.size;
    else if (quantity == QLatin1String("colour"))
        actual = petal.colour;
    else if (quantity == QLatin1String("sweep"))
        actual = sweepCentre(t);
    QVERIFY2(actual.isValid(), qPrintable(quantity));

    // Only double expectations get a tolerance; ints and colours must match as QVariants.
    if (expected.userType() == QMetaType::Double) {
        const double difference = qAbs(actual.toDouble() - expected.toDouble());
        QVERIFY2(difference < 1e-6, qPrintable(QString::number(actual.toDouble(), 'f', 9)));
    } else {
        QCOMPARE(actual, expected);
    }
}

void BackgroundTest::sameTimeGivesTheSameImage_data()
{
    QTest::addColumn<double>("t");
    QTest::newRow("0") << 0.0;
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("2.4") << 2.4;
    QTest::newRow("5.5") << 5.5;
}

// Two renders at one time, by one frame and by a fresh one, must give identical images.
void BackgroundTest::sameTimeGivesTheSameImage()
{
    QFETCH(double, t);
    Stage stage(QSize(960, 640), kArt);
    const QImage first = stage.frame->renderFrame(t);
    QVERIFY(!first.isNull());
    QCOMPARE(stage.frame->renderFrame(t), first);

    // Nothing of the first frame's life leaks in: a second frame agrees.
    Stage other(QSize(960, 640), kArt);
    QCOMPARE(other.frame->renderFrame(t), first);
}

// Between 1.0 and 2.4 s the glows and petals move, so more than 100 pixels change colour. Alpha
// comes from the art alone, so no pixel's alpha may differ.
void BackgroundTest::timesDifferInColourNotInAlpha()
{
    Stage stage(QSize(960, 640), kArt);
    const QImage a = stage.frame->renderFrame(1.0);
    const QImage b = stage.frame->renderFrame(2.4);
    QCOMPARE(a.size(), QSize(960, 640));
    const int changed = differingPixels(a, b, a.rect());
    QVERIFY2(changed > 100, qPrintable(QString::number(changed)));
    QCOMPARE(differingAlphas(a, b), 0);
}

void BackgroundTest::artAlphaIsKept_data()
{
    QTest::addColumn<bool>("fixture");
    QTest::addColumn<double>("t");
    QTest::newRow("art 1.0") << false << 1.0;
    QTest::newRow("art 2.4") << false << 2.4;
    QTest::newRow("fixture 0") << true << 0.0;
    QTest::newRow("fixture 1.0") << true << 1.0;
    QTest::newRow("fixture 2.4") << true << 2.4;
    QTest::newRow("fixture 5.5") << true << 5.5;
}

// At 960 x 640, glow 1's centre maps to (407.5, 56.25), inside the rectangle (350, 0, 110, 110)
// checked below.
void BackgroundTest::artAlphaIsKept()
{
    QFETCH(bool, fixture);
    QFETCH(double, t);
    const QString art = fixture ? m_fixture : kArt;
    const QSize size(960, 640);
    Stage stage(size, art);
    const QImage frame = stage.frame->renderFrame(t);
    const QImage reference = scaledArt(art, size);

    // Equal alphas everywhere: fully transparent pixels stay so, and the
    // fixture's, where most effects land, are many.
    QVERIFY(transparentPixels(reference) > 0);
    QCOMPARE(differingAlphas(frame, reference), 0);
    // The effects were drawn: glow 1 shows on the art and on the fixture.
    QVERIFY(differingPixels(frame, reference, QRect(350, 0, 110, 110)) > 0);
}

void BackgroundTest::otherHostSizeStretchesArtAndEffects_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("window") << QSize(960, 640);
    QTest::newRow("narrow and tall") << QSize(768, 2048);
    QTest::newRow("wide and flat") << QSize(3072, 512);
}

// Petal 0 lies at (1420, 100) at t = 0, a path of about 6.6 x 4.4 units.
void BackgroundTest::otherHostSizeStretchesArtAndEffects()
{
    QFETCH(QSize, size);
    // Design units to pixels: at 960 x 640, sx = sy = 0.625, so (1390, 50) lands on (869, 31)
    // after rounding.
    const double sx = size.width() / 1536.0;
    const double sy = size.height() / 1024.0;
    const auto at = [&](double x, double y) { return QPoint(qRound(x * sx), qRound(y * sy)); };

    Stage stage(size, m_fixture);
    const QImage frame = stage.frame->renderFrame(0.0);
    QCOMPARE(frame.size(), size);

    // The art's opaque patch at (1380, 40, 80, 120) was stretched with it.
    QCOMPARE(qAlpha(frame.pixel(at(1390, 50))), 255);
    // 10 units left of the patch and 10 below it the fixture is clear, so the patch's edges moved
    // exactly as far as they scale.
    QCOMPARE(qAlpha(frame.pixel(at(1370, 50))), 0);
    QCOMPARE(qAlpha(frame.pixel(at(1390, 170))), 0);

    const QImage reference = scaledArt(m_fixture, size);
    const QRect patch(at(1380, 40), at(1460, 160));
    // changedArea's result, bounded by the patch, is read as the extent of the only effect there,
    // petal 0; 2.5 pixels of slack allow for anti-aliasing and rounding.
    const QRect petal = changedArea(frame, reference, patch);
    const QString found = QStringLiteral("petal at %1,%2 %3x%4")
                              .arg(petal.x()).arg(petal.y()).arg(petal.width()).arg(petal.height());
    QVERIFY2(petal.contains(at(1420, 100)), qPrintable(found));
    QVERIFY2(qAbs(petal.width() - 6.6 * sx) < 2.5, qPrintable(found));
    QVERIFY2(qAbs(petal.height() - 4.4 * sy) < 2.5, qPrintable(found));
}

// With art that cannot be read there is nothing to render. The frame still records the path and
// still fills its host, and it grabs as fully clear, all 320 * 200 pixels, both running and
// frozen.
void BackgroundTest::unreadableArtLeavesTheFrameTransparent()
{
    const QString missing = m_scratch.filePath(QStringLiteral("missing.png"));
    Stage stage(QSize(320, 200), missing);
    QVERIFY(stage.frame->renderFrame(1.0).isNull());
    QCOMPARE(stage.frame->property("artResource").toString(), missing);
    QCOMPARE(stage.frame->geometry(), QRect(0, 0, 320, 200));

    const QImage running = stage.frame->grab().toImage();
    QCOMPARE(running.size(), QSize(320, 200));
    QCOMPARE(transparentPixels(running), 320 * 200);
    // A fixed time of 1.0 freezes the clock; the grab must still be clear.
    stage.frame->fixedTime = 1.0;
    QCOMPARE(transparentPixels(stage.frame->grab().toImage()), 320 * 200);
}

// Each row gives the effects that the design places on the probe, in drawing order, joined by
// commas; an empty string means bare art.
void BackgroundTest::effectsTintTheProbedPixels_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("covering");

    const auto row = [](const char *name, double t, int x, int y, const char *covering) {
        QTest::newRow(name) << t << QPoint(x, y) << QString::fromLatin1(covering);
    };
    // Glow alphas at t = 1.0: 20, 39 and 32.
    row("glow 1 centre", 1.0, 652, 90, "glow 1");
    // Probe centre (740.5, 90) is 88.5 from glow 1's centre, beyond its radius of 82. The probes
    // beyond glows 2 and 3 lie 69.5 and 139.5 from their centres, beyond radii 65 and 135.
    row("beyond glow 1", 1.0, 740, 90, "");
    row("glow 2 centre", 1.0, 1390, 402, "glow 2");
    row("beyond glow 2", 1.0, 1320, 402, "");
    row("glow 3 centre", 1.0, 770, 867, "glow 3");
    row("beyond glow 3", 1.0, 770, 1006, "");

    // The sweep's middle is at 680.91 at t = 1.0, 645.27 at t = 0.3 and
    // 894.73 at t = 5.2; the whole rectangle lies on glow 3.
    row("sweep middle", 1.0, 680, 868, "glow 3, sweep");
    // 703.5 is 22.6 from the middle at 680.91, past the band's half-width of 20; 832.5 and 903.5
    // lie above and below the rectangle's rows, 835 to 901.
    row("past the sweep band", 1.0, 703, 868, "glow 3");
    row("above the sweep", 1.0, 680, 832, "glow 3");
    row("below the sweep", 1.0, 680, 903, "glow 3");
    row("sweep at its left end", 0.3, 646, 868, "glow 3, sweep");
    // 642.5 is within the band but left of the rectangle, which starts at 645; 897.5 is right of
    // its end at 895.
    row("left of the sweep", 0.3, 642, 868, "glow 3");
    row("sweep at its right end", 5.2, 893, 868, "glow 3, sweep");
    row("right of the sweep", 5.2, 897, 868, "glow 3");

    // Petal 15 at t = 1.0: (1413.09, 685), turned 449 degrees, size 6. Turned
    // it stands upright; lying flat it would cover the second probe instead.
    row("turned petal", 1.0, 1414, 689, "petal 15");
    row("where an unturned petal lies", 1.0, 1408, 685, "");
}

// Rendered one unit a pixel over a flat art, a probe shows the design's
// effects blended in drawing order, give or take anti-aliasing and the
// gradients' steps.
void BackgroundTest::effectsTintTheProbedPixels()
{
    // The probe is modelled at the pixel's centre. expected starts at the flat colour and takes
    // each tint in order. The coverage is compared first, so a probe whose effects have moved
    // fails on that rather than on its colour.
    QFETCH(double, t);
    QFETCH(QPoint, pixel);
    QFETCH(QString, covering);

    const QVector<Tint> tints = designTints(t, QPointF(pixel) + QPointF(0.5, 0.5));
    QStringList effects;
    QColor expected = kFlat;
    for (const Tint &tint : tints) {
        effects << tint.effect;
        expected = blend(expected, tint);
    }
    QCOMPARE(effects.join(QStringLiteral(", ")), covering);

    // A 1536 x 1024 host renders one design unit to a pixel, so probes need no scaling.
    Stage stage(QSize(1536, 1024), m_flat);
    const QColor actual = stage.frame->renderFrame(t).pixelColor(pixel);
    const QString found = QStringLiteral("rgb %1,%2,%3, expected %4,%5,%6")
                              .arg(actual.red()).arg(actual.green()).arg(actual.blue())
                              .arg(expected.red()).arg(expected.green()).arg(expected.blue());
    // Effects never change alpha over opaque art; each colour channel may stray by 2 either way.
    QCOMPARE(actual.alpha(), 255);
    QVERIFY2(qAbs(actual.red() - expected.red()) <= 2 && qAbs(actual.green() - expected.green()) <= 2
                 && qAbs(actual.blue() - expected.blue()) <= 2,
             qPrintable(found));
}

// The frame must be the central widget's first child, which puts it below its siblings. It must
// fill the 960 x 640 window, ignore the mouse and run one repeating 40 ms coarse timer with no
// name or dynamic properties.
void BackgroundTest::installedFrameInTheWindow()
{
    PreviewWindow preview;
    QWidget *central = preview.form.centralWidget;
    auto *frame = static_cast<VelmoraAnimatedFrame *>(
        preview.window.findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame")));
    QVERIFY(frame);
    QCOMPARE(frame->parentWidget(), central);
    QCOMPARE(central->children().first(), frame);
    QCOMPARE(frame->geometry(), QRect(0, 0, 960, 640));
    QCOMPARE(frame->renderFrame(0).size(), QSize(960, 640));

    const QVariant art = frame->property("artResource");
    QCOMPARE(art.userType(), int(QMetaType::QString));
    QCOMPARE(art.toString(), kArt);
    QVERIFY(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(frame->testAttribute(Qt::WA_NoSystemBackground));
    QCOMPARE(frame->fixedTime, -1.0);

    const QList<QTimer *> timers = frame->findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QTimer *timer = timers.first();
    QCOMPARE(timer->parent(), frame);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 40);
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);
    QVERIFY(timer->objectName().isEmpty());
    QVERIFY(timer->dynamicPropertyNames().isEmpty());
}

// The frame covers the whole window yet is transparent for the mouse: a
// press on bare background goes to the central widget, which drags.
void BackgroundTest::pressOnTheBackgroundReachesTheCentralWidget()
{
    // (100, 300) must be bare background, where the central widget has no child; the press goes
    // through the window handle, as a real one would.
    PreviewWindow preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview.window));
    const QPoint start = preview.window.pos();
    const QPoint background(100, 300);
    QCOMPARE(preview.form.centralWidget->childAt(background), nullptr);

    PressSpy spy;
    qApp->installEventFilter(&spy);
    QWindow *handle = preview.window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, background);
    // A 30 by 20 move drags the window by the same amount.
    QTest::mouseMove(handle, background + QPoint(30, 20));
    // The pressed point has stayed under the pointer.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, background);
    qApp->removeEventFilter(&spy);

    // The frame, though it lies over the background, did not take the press.
    QCOMPARE(spy.receiver, preview.form.centralWidget);
    QCOMPARE(preview.window.pos(), start + QPoint(30, 20));
}

// The host starts at 10 x 10, and attaching must first resize it to its parent window's 500 x 300
// so that the frame fills that. The label is created before the frame, yet the frame ends up as
// the first child, so it was lowered and childAt finds the label above it.
void BackgroundTest::attachResizesTheHostFirstAndLowersTheFrame()
{
    QWidget window;
    window.resize(500, 300);
    auto *host = new QWidget(&window);
    host->resize(10, 10);
    auto *label = new QLabel(QStringLiteral("above"), host);

    attachAnimatedFrame(host, m_fixture);
    auto *frame = static_cast<VelmoraAnimatedFrame *>(host->findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame")));
    QVERIFY(frame);
    QCOMPARE(host->size(), QSize(500, 300));
    QCOMPARE(frame->geometry(), QRect(0, 0, 500, 300));
    QCOMPARE(frame->renderFrame(1.0).size(), QSize(500, 300));
    QCOMPARE(frame->property("artResource").toString(), m_fixture);
    QCOMPARE(host->children().first(), frame);
    QCOMPARE(host->childAt(label->geometry().center()), label);
}

// fixedTime -1 means the clock runs; 0 or more freezes it. Only a running, visible frame in a
// window that is not minimised should repaint by itself.
void BackgroundTest::frameTimerGuards_data()
{
    QTest::addColumn<double>("fixedTime");
    QTest::addColumn<bool>("hideFrame");
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<bool>("repaints");

    QTest::newRow("running") << -1.0 << false << false << true;
    QTest::newRow("frozen at 1.0") << 1.0 << false << false << false;
    QTest::newRow("frozen at 0.0") << 0.0 << false << false << false;
    QTest::newRow("frame hidden") << -1.0 << true << false << false;
    QTest::newRow("window minimised") << -1.0 << false << true << false;
}

// A repaint request shows as an UpdateRequest posted to the top-level
// window and as a Paint of the frame.
void BackgroundTest::frameTimerGuards()
{
    QFETCH(double, fixedTime);
    QFETCH(bool, hideFrame);
    QFETCH(bool, minimise);
    QFETCH(bool, repaints);

    Stage stage(QSize(240, 160), kArt);
    stage.frame->fixedTime = fixedTime;
    stage.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.host));
    if (hideFrame)
        stage.frame->hide();
    if (minimise) {
        stage.host.showMinimized();
        QVERIFY(stage.host.isMinimized());
        // Minimised, the frame still reports itself visible, so only the window's state can stop
        // the repaints here.
        QVERIFY(stage.frame->isVisible());
    }
    // Lets the paints caused by showing, hiding or minimising pass before counting starts.
    QTest::qWait(120);

    EventCounter requests({QEvent::UpdateRequest, QEvent::Paint});
    requests.watch(&stage.host);
    requests.watch(stage.frame);
    // 300 ms spans about seven 40 ms ticks.
    QTest::qWait(300);
    QCOMPARE(requests.count > 0, repaints);

    // Frozen, only an explicit update repaints.
    if (fixedTime >= 0) {
        stage.frame->update();
        // QTRY_VERIFY keeps processing events until the counter sees the requested repaint.
        QTRY_VERIFY(requests.count > 0);
    }
}

void BackgroundTest::widgetPaintsTheRenderedFrame_data()
{
    QTest::addColumn<double>("t");
    QTest::newRow("0.0") << 0.0;
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("2.4") << 2.4;
}

// Painting must copy renderFrame at the fixed time pixel for pixel, whatever the clock says; both
// images are converted to one format before they are compared.
void BackgroundTest::widgetPaintsTheRenderedFrame()
{
    QFETCH(double, t);
    Stage stage(QSize(960, 640), kArt);
    stage.frame->fixedTime = t;
    // Let the clock run well away from the fixed time.
    QTest::qWait(250);
    const QImage painted = stage.frame->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage rendered = stage.frame->renderFrame(t).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(painted.size(), rendered.size());
    QCOMPARE(differingPixels(painted, rendered, painted.rect()), 0);
}

PREVIEW_TEST_MAIN(BackgroundTest)
#include "tst_background.moc"
