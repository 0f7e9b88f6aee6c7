/*
 * Paints the launcher art, scaled to the host, with glows, falling petals and a light sweep whose
 * values come from the effects functions. A 40 ms timer repaints the widget while it is visible
 * and its window is not minimised. paintEvent takes the time from the elapsed clock, or from
 * fixedTime when that is zero or more. renderFrame draws on a copy of the scaled art, so a frame
 * for any time can be produced without the widget painting.
 */
#include "background/animatedframe.h"

#include "images/imagework.h"
#include "background/effects.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVariant>

VelmoraAnimatedFrame::VelmoraAnimatedFrame(QWidget *parent, const QString &artPath)
    : QWidget(parent)
    , scaledArt(imageWorkInOnePiece([&artPath, size = parent->size()] {
        return QImage(artPath).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }))
    , fixedTime(-1.0)
{
    setObjectName(QStringLiteral("velmoraAnimatedFrame"));
    setProperty("artResource", artPath);
    // Mouse events go to the host underneath, so a press on the art reaches the widget below it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setGeometry(0, 0, parent->width(), parent->height());
    animationClock.start();

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { advanceAnimation(); });
    timer->start(40);
}

VelmoraAnimatedFrame::~VelmoraAnimatedFrame() = default;

void VelmoraAnimatedFrame::advanceAnimation()
{
    // A frozen frame (fixedTime >= 0) gets no repaints from the timer.
    if (!isVisible() || window()->isMinimized())
        return;
    if (fixedTime < 0)
        update();
}

void VelmoraAnimatedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double t = fixedTime >= 0 ? fixedTime : static_cast<double>(animationClock.elapsed()) / 1000.0;
    painter.drawImage(QPoint(0, 0), renderFrame(t));
}

QImage VelmoraAnimatedFrame::renderFrame(double t) const
{
    // A null QRect copies the whole image; art that failed to load gives a null frame, which is
    // returned as it is.
    QImage frame = scaledArt.copy(QRect());
    if (frame.isNull())
        return frame;

    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    // Effects are placed in 1536 x 1024 design units: a 960 x 640 frame gets a scale of 0.625 on
    // both axes.
    painter.scale(frame.width() / kDesignWidth, frame.height() / kDesignHeight);
    // Effects tint only where the art has coverage and never change its alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);

    const auto drawGlow = [&painter](QPointF centre, double radius, QColor colour, int alpha) {
        colour.setAlpha(alpha);
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        colour.setAlpha(0);
        gradient.setColorAt(1, colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
    };

    const double pulse = glowPulse(t);
    for (int index = 0; index < kGlowCount; ++index) {
        const Glow glow = glowAt(index, pulse);
        drawGlow(glow.centre, glow.radius, glow.colour, glow.alpha);
    }

    for (int i = 0; i < kPetalCount; ++i) {
        const Petal petal = petalAt(i, t);
        const double s = petal.size;
        painter.save();
        painter.translate(petal.position);
        painter.rotate(petal.angle);
        QPainterPath outline;
        outline.moveTo(-s, 0);
        outline.cubicTo(QPointF(0, -1.4 * s), QPointF(1.8 * s, -0.6 * s), QPointF(s, 0));
        outline.cubicTo(QPointF(0, 1.1 * s), QPointF(-0.8 * s, 0.7 * s), QPointF(-s, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(petal.colour, Qt::SolidPattern));
        painter.drawPath(outline);
        painter.restore();
    }

    const double u = sweepCentre(t);
    // The gradient runs from u - 20 to u + 20, so as u moves from 630 to 910 the bright band
    // crosses the fixed 645 to 895 rectangle.
    QLinearGradient sweep(QPointF(u - 20, 0), QPointF(u + 20, 0));
    sweep.setColorAt(0, QColor(255, 249, 220, 0));
    sweep.setColorAt(0.5, QColor(255, 249, 220, 45));
    sweep.setColorAt(1, QColor(255, 249, 220, 0));
    painter.fillRect(QRectF(645, 835, 250, 66), QBrush(sweep));

    return frame;
}

void installAnimatedBackground(QWidget *host)
{
    attachAnimatedFrame(host, QStringLiteral(":/velmora_kestrine/background-v1.png"));
}

void attachAnimatedFrame(QWidget *host, const QString &artPath)
{
    // The host is sized to its parent first, because the frame takes its own size and the art's
    // scale from the host.
    host->resize(host->parentWidget()->size());
    auto *frame = new VelmoraAnimatedFrame(host, artPath);
    // Lowered so that the art sits below every other child of the host.
    frame->lower();
}
