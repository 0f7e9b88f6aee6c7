#include "testsupport.h"

#include "background/animatedframe.h"
#include "background/effects.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

const QString kArt = QStringLiteral(":/velmora_kestrine/background-v1.png");

// Counts events of the chosen types that reach the objects it watches.
class EventCounter : public QObject
{
public:
    explicit EventCounter(std::initializer_list<QEvent::Type> types) : m_types(types) {}

    void watch(QObject *object) { object->installEventFilter(this); }
    void reset() { count = 0; }

    int count = 0;

protected:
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
    QObject *receiver = nullptr;

protected:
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
    QWidget host;
    VelmoraAnimatedFrame *frame;

    Stage(const QSize &size, const QString &art)
    {
        host.resize(size);
        frame = new VelmoraAnimatedFrame(&host, art);
    }
};

QImage scaledArt(const QString &art, const QSize &size)
{
    return QImage(art).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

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

    void installedFrameInTheWindow();
    void pressOnTheBackgroundReachesTheCentralWidget();
    void attachResizesTheHostFirstAndLowersTheFrame();
    void frameTimerGuards_data();
    void frameTimerGuards();
    void widgetPaintsTheRenderedFrame_data();
    void widgetPaintsTheRenderedFrame();

private:
    QTemporaryDir m_scratch;
    QString m_fixture;
};

// An art that is transparent where most effects land. At t = 0 its opaque
// patch holds petal 0 and nothing else; glow 1 lies on its half-transparent one.
void BackgroundTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QImage art(1536, 1024, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(1380, 40, 80, 120), QColor(120, 120, 120));
    painter.fillRect(QRect(560, 0, 180, 180), QColor(40, 60, 90, 100));
    painter.end();
    m_fixture = m_scratch.filePath(QStringLiteral("fixture.png"));
    QVERIFY(art.save(m_fixture));
}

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
    row(5.5, "sweep", 0, 630.0);

    // Petal 8 has fallen exactly 650 units here: it starts again at the top.
    row(11.0625, "y", 8, 100.0);
    row(11.0, "sweep", 0, 630.0);
}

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
    const double sx = size.width() / 1536.0;
    const double sy = size.height() / 1024.0;
    const auto at = [&](double x, double y) { return QPoint(qRound(x * sx), qRound(y * sy)); };

    Stage stage(size, m_fixture);
    const QImage frame = stage.frame->renderFrame(0.0);
    QCOMPARE(frame.size(), size);

    // The art's opaque patch at (1380, 40, 80, 120) was stretched with it.
    QCOMPARE(qAlpha(frame.pixel(at(1390, 50))), 255);
    QCOMPARE(qAlpha(frame.pixel(at(1370, 50))), 0);
    QCOMPARE(qAlpha(frame.pixel(at(1390, 170))), 0);

    const QImage reference = scaledArt(m_fixture, size);
    const QRect patch(at(1380, 40), at(1460, 160));
    const QRect petal = changedArea(frame, reference, patch);
    const QString found = QStringLiteral("petal at %1,%2 %3x%4")
                              .arg(petal.x()).arg(petal.y()).arg(petal.width()).arg(petal.height());
    QVERIFY2(petal.contains(at(1420, 100)), qPrintable(found));
    QVERIFY2(qAbs(petal.width() - 6.6 * sx) < 2.5, qPrintable(found));
    QVERIFY2(qAbs(petal.height() - 4.4 * sy) < 2.5, qPrintable(found));
}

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
    stage.frame->fixedTime = 1.0;
    QCOMPARE(transparentPixels(stage.frame->grab().toImage()), 320 * 200);
}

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
    QTest::mouseMove(handle, background + QPoint(30, 20));
    // The pressed point has stayed under the pointer.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, background);
    qApp->removeEventFilter(&spy);

    QCOMPARE(spy.receiver, preview.form.centralWidget);
    QCOMPARE(preview.window.pos(), start + QPoint(30, 20));
}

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
        QVERIFY(stage.frame->isVisible());
    }
    QTest::qWait(120);

    EventCounter requests({QEvent::UpdateRequest, QEvent::Paint});
    requests.watch(&stage.host);
    requests.watch(stage.frame);
    QTest::qWait(300);
    QCOMPARE(requests.count > 0, repaints);

    // Frozen, only an explicit update repaints.
    if (fixedTime >= 0) {
        stage.frame->update();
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
