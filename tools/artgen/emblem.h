#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

// The blossom medallion: the window icon and the crest at the top of the art.
// With points, four gold spikes reach out to 1.22 times the radius.
void paintEmblem(QPainter &painter, QPointF centre, double radius, bool withPoints);

// The emblem alone on a transparent square, for the icons.
QImage emblemIcon(int size);
