// Renders every control of the design kit and every screen, in dark and light,
// to PNG files for reviewing the look. Runs without a display:
//   QT_QPA_PLATFORM=offscreen designshots [folder]   (default: design-shots)
#include "gallery.h"
#include "kitinstall.h"
#include "screenshots.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Kit::install(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("design-shots");
    const QStringList files = Gallery::renderAll(folder) + ScreenShots::renderAll(folder);
    QTextStream out(stdout);
    for (const QString& file : files)
        out << file << '\n';
    return files.isEmpty() ? 1 : 0;
}
