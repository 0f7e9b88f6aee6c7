#pragma once

#include <QImage>

// The launcher art, 1536 x 1024 ARGB32. Its alpha is the window's outline.
QImage paintBackdrop();
