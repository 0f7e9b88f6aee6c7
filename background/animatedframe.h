#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

// The launcher art with its light effects, a pure function of the time.
class VelmoraAnimatedFrame : public QWidget
{
public:
    VelmoraAnimatedFrame(QWidget *parent, const QString &artPath);
    ~VelmoraAnimatedFrame() override;

    QImage renderFrame(double t) const;

private:
    QImage scaledArt;
    QElapsedTimer animationClock;

public:
    // Negative: the animation runs from the clock. Zero or more: frozen at
    // that time; whoever sets it requests the repaint.
    double fixedTime;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advanceAnimation();
};

void installAnimatedBackground(QWidget *host);
void attachAnimatedFrame(QWidget *host, const QString &artPath);
