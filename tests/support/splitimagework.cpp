// Converts a large image on its main thread, which Qt splits over its
// thread pool: a program that shows the tests' record of such waits at work.

#include <QImage>

int main()
{
    QImage image(960, 640, QImage::Format_ARGB32_Premultiplied);
    image.fill(0x80402010);
    return image.convertToFormat(QImage::Format_ARGB32).isNull() ? 1 : 0;
}
