// Paints the launcher art and the icons into a resources folder:
//   artgen RESOURCES_DIR [--preview FILE]
// --preview also writes the art as the window shows it (960 x 640).

#include "backdrop.h"
#include "emblem.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <cstdio>

namespace {

bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "artgen: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString preview;
    const int previewAt = args.indexOf(QStringLiteral("--preview"));
    if (previewAt >= 0 && previewAt + 1 < args.size()) {
        preview = args.takeAt(previewAt + 1);
        args.removeAt(previewAt);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: artgen RESOURCES_DIR [--preview FILE]\n");
        return 64;
    }
    const QDir out(args.first());

    const QImage art = paintBackdrop();
    bool ok = save(art, out.filePath(QStringLiteral("velmora_kestrine/background-v1.png")));
    if (!preview.isEmpty())
        ok = save(art.scaled(960, 640, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), preview) && ok;

    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = save(emblemIcon(size), out.filePath(QStringLiteral("windows/icons/icon-%1.png").arg(size))) && ok;
    // The theme icon and the 256 image of the icon group are one file.
    ok = save(emblemIcon(256), out.filePath(QStringLiteral("theme/icon.png"))) && ok;
    ok = save(emblemIcon(48), out.filePath(QStringLiteral("data/Res/Icon.png"))) && ok;
    return ok ? 0 : 1;
}
