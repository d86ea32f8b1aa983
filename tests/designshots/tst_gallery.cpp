#include "gallery.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Every control renders to PNG in both schemes without a display. Set
// QUILLMERE_DESIGN_SHOTS to a folder to keep the pictures for review.
class TestGallery : public QObject {
    Q_OBJECT
private slots:
    void rendersEverySheetInBothSchemes()
    {
        QTemporaryDir temp;
        const QByteArray keep = qgetenv("QUILLMERE_DESIGN_SHOTS");
        const QString folder = keep.isEmpty() ? temp.path() : QString::fromLocal8Bit(keep);
        const QStringList files = Gallery::renderAll(folder);
        QVERIFY(files.size() >= 18);
        for (const QString& file : files) {
            const QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QVERIFY2(image.width() > 100 && image.height() > 50, qPrintable(file));
        }
        for (const QString& file : files) {
            if (!file.endsWith(QStringLiteral("-dark.png")))
                continue;
            QString light = file;
            light.replace(QStringLiteral("-dark.png"), QStringLiteral("-light.png"));
            QVERIFY2(files.contains(light), qPrintable(light));
            const QImage d(file), l(light);
            // The page colours differ between the schemes.
            QVERIFY(d.pixelColor(2, 2) != l.pixelColor(2, 2));
            QVERIFY(d.pixelColor(2, 2).lightnessF() < l.pixelColor(2, 2).lightnessF());
        }
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
