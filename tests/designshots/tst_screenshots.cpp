#include "contrast.h"
#include "screenshots.h"
#include "sheets/stackedshots.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Every screen renders to PNG in both schemes without a display. Set
// QUILLMERE_DESIGN_SHOTS to a folder to keep the pictures for review.
class TestScreenShots : public QObject {
    Q_OBJECT
private slots:
    void rendersEveryScreenInBothSchemes()
    {
        QTemporaryDir temp;
        const QByteArray keep = qgetenv("QUILLMERE_DESIGN_SHOTS");
        const QString folder = keep.isEmpty() ? temp.path() : QString::fromLocal8Bit(keep);
        const QStringList files = ScreenShots::renderAll(folder);
        QVERIFY(!files.isEmpty());
        QCOMPARE(files.size() % 2, 0);
        for (const QString& file : files) {
            const QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QVERIFY2(image.width() > 100 && image.height() > 50, qPrintable(file));
        }
        // The pictures of sheets over the reading screen show the page
        // beneath dimmed, in both schemes, and a stacked sheet dimming the
        // sheet beneath it, as measured on the window's own pictures.
        const QList<StackedShots::Dimming> dims = StackedShots::measuredDimmings();
        QStringList shots;
        for (const auto& dim : dims) {
            shots << dim.shot;
            const QString said = QStringLiteral("%1: page %2:1, sheet beneath %3:1")
                                     .arg(dim.shot)
                                     .arg(dim.page, 0, 'f', 2)
                                     .arg(dim.sheetBeneath, 0, 'f', 2);
            qInfo().noquote() << said;
            QVERIFY2(dim.page >= Contrast::dimmed, qPrintable(said));
            if (dim.shot.startsWith(QStringLiteral("window-stacked")))
                QVERIFY2(dim.sheetBeneath >= Contrast::dimmed, qPrintable(said));
        }
        for (const char* shot : {"window-sheet-dark", "window-sheet-light", "window-stacked-dark", "window-stacked-light"})
            QVERIFY2(shots.contains(QLatin1String(shot)), qPrintable(shots.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TestScreenShots)
#include "tst_screenshots.moc"
