#include "screenshots.h"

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
    }
};

QTEST_MAIN(TestScreenShots)
#include "tst_screenshots.moc"
