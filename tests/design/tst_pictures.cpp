#include "imagedecode.h"
#include "picturebombs.h"
#include "picturebudget.h"
#include "svgdrawing.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <QTest>

// Pictures from the host decoded no larger than they are drawn, off the
// interface thread, and held within one memory budget.

Q_DECLARE_METATYPE(DecodeBound)

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solid(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void targetSizes_data();
    void targetSizes();
    void bombsDecodeNoLargerThanShown_data();
    void bombsDecodeNoLargerThanShown();
    void picturesDecodeAtTheSizeShown();
    void iconsAreReadAtTheirRealSize_data();
    void iconsAreReadAtTheirRealSize();
    void jpegsInSeveralScansAreBoundedAtTheirWholeSize();
    void compressedDrawingsInflateUnderACap();
    void drawingsThatWouldDrawTooMuchAreRefused_data();
    void drawingsThatWouldDrawTooMuchAreRefused();
    void decodingRunsOnTheWorker();
    void picturesOfAViewThatWentAreDropped();
    void theBudgetLetsGoThePicturesDrawnLongestAgo();
    void picturesOnScreenAreNeverLetGo();
};

// The allocation limit is the program's to set, once as it starts: reading a
// picture leaves it as it is.
void TestPictures::initTestCase()
{
    QImageReader::setAllocationLimit(200);
    QVERIFY(ImageDecode::decode(png(40, 20)));
    QCOMPARE(QImageReader::allocationLimit(), 200);
    ImageDecode::limitAllocations();
    QCOMPARE(QImageReader::allocationLimit(), ImageDecode::allocationLimitMB);
}

void TestPictures::targetSizes_data()
{
    QTest::addColumn<QSize>("announced");
    QTest::addColumn<DecodeBound>("bound");
    QTest::addColumn<QSize>("target");
    QTest::newRow("no bound") << QSize(4000, 3000) << DecodeBound{} << QSize(4000, 3000);
    QTest::newRow("fitted") << QSize(4000, 2000) << DecodeBound{.device = QSize(680, 300)}
                            << QSize(600, 300);
    QTest::newRow("never larger") << QSize(300, 200) << DecodeBound{.device = QSize(680, 300)}
                                  << QSize(300, 200);
    QTest::newRow("filling") << QSize(4000, 2000)
                             << DecodeBound{.device = QSize(144, 144), .fills = true}
                             << QSize(288, 144);
    QTest::newRow("filling, a very long picture")
        << QSize(100, 8000) << DecodeBound{.device = QSize(144, 144), .fills = true}
        << QSize(7, 576);
    QTest::newRow("a bomb for a portrait")
        << QSize(8000, 8000) << DecodeBound{.device = QSize(144, 144), .fills = true}
        << QSize(144, 144);
}

void TestPictures::targetSizes()
{
    QFETCH(QSize, announced);
    QFETCH(DecodeBound, bound);
    QFETCH(QSize, target);
    QCOMPARE(ImageDecode::targetSize(announced, bound), target);
}

void TestPictures::bombsDecodeNoLargerThanShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readScaled");
    // JPEG and SVG readers build only the scaled picture; GIF and BMP readers
    // would build all 64 megapixels first, so those are refused.
    for (const auto& [name, bytes] : testsupport::pictureBombs())
        QTest::newRow(qPrintable(name))
            << bytes
            << (name.contains(QStringLiteral("JPEG")) || name.contains(QStringLiteral("SVG")));
}

void TestPictures::bombsDecodeNoLargerThanShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readScaled);
    // A 72-point portrait square at twice the pixel ratio.
    const auto portrait = ImageDecode::decode(bytes, {.device = QSize(144, 144), .fills = true});
    QCOMPARE(portrait.has_value(), readScaled);
    if (portrait) {
        QCOMPARE(portrait->image.size(), QSize(144, 144));
        QCOMPARE(portrait->aspect, 1.0);
    }
    // Read whole, none of them is accepted.
    QVERIFY(!ImageDecode::decode(bytes).has_value());
}

void TestPictures::picturesDecodeAtTheSizeShown()
{
    const QByteArray bytes = png(1600, 800);
    const auto whole = ImageDecode::decode(bytes);
    QVERIFY(whole);
    QCOMPARE(whole->image.size(), QSize(1600, 800));
    const auto shown = ImageDecode::decode(bytes, {.device = QSize(680, 300)});
    QVERIFY(shown);
    QCOMPARE(shown->image.size(), QSize(600, 300));
    QCOMPARE(shown->aspect, 2.0);
    // Past what is read whole: refused before a pixel is made.
    QVERIFY(!ImageDecode::decode(png(4097, 4097), {.device = QSize(100, 100)}));
}

// An icon or cursor file's directory only claims a size; the picture it
// holds is measured itself, and bounded as any other picture is.
void TestPictures::iconsAreReadAtTheirRealSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("portrait"); // read for a 144 × 144 portrait; empty: refused
    QTest::addColumn<bool>("whole");     // read with no bound
    const QByteArray large = png(2000, 2000);
    QTest::newRow("an ICO claiming 16 × 16 holding a 2000 × 2000 PNG")
        << testsupport::iconHolding(large) << QSize(144, 144) << true;
    QTest::newRow("a CUR claiming 16 × 16 holding a 2000 × 2000 PNG")
        << testsupport::iconHolding(large, 2) << QSize(144, 144) << true;
    QTest::newRow("an ICO claiming 16 × 16 holding an 8000 × 8000 PNG")
        << testsupport::iconHolding(testsupport::pngHeaderOnly()) << QSize() << false;
    QTest::newRow("an ICO holding a 4097 × 4097 PNG")
        << testsupport::iconHolding(png(4097, 4097), 1, 0) << QSize() << false;
    QTest::newRow("an honest 32 × 32 ICO")
        << testsupport::iconHolding(png(32, 32), 1, 32) << QSize(32, 32) << true;
}

void TestPictures::iconsAreReadAtTheirRealSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, portrait);
    QFETCH(bool, whole);
    const auto shown = ImageDecode::decode(bytes, {.device = QSize(144, 144), .fills = true});
    QCOMPARE(shown.has_value(), !portrait.isEmpty());
    if (shown) {
        QCOMPARE(shown->image.size(), portrait);
        QCOMPARE(shown->aspect, 1.0);
    }
    QCOMPARE(ImageDecode::decode(bytes).has_value(), whole);
}

// A JPEG in several scans makes libjpeg hold every coefficient of the whole
// picture however small it is read: 192 bytes announcing 8000 × 8000 would
// take 384 MB. Such a JPEG is read only when those fit the decoder's bound.
void TestPictures::jpegsInSeveralScansAreBoundedAtTheirWholeSize()
{
    const QByteArray bomb = testsupport::progressiveJpegBomb();
    QVERIFY(bomb.size() < 200);
    QVERIFY(!ImageDecode::decode(bomb, {.device = QSize(144, 144), .fills = true}));

    // An honest progressive photo is read at the size shown.
    QImage photo(1200, 800, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(photo));
    QVERIFY(bytes.contains("\xff\xc2"));
    const auto shown = ImageDecode::decode(bytes, {.device = QSize(300, 300)});
    QVERIFY(shown);
    QCOMPARE(shown->image.size(), QSize(300, 200));
}

void TestPictures::decodingRunsOnTheWorker()
{
    // Hold the one worker: a picture asked for now waits for it, so it is
    // not decoded on the calling thread.
    QSemaphore release;
    QThread* worker = nullptr;
    QSemaphore started;
    ImageDecode::workers().start([&] {
        worker = QThread::currentThread();
        started.release();
        release.acquire();
    });
    started.acquire();
    QFuture<std::optional<DecodedImage>> later = ImageDecode::decodeLater(png(40, 20), {});
    QTest::qWait(20);
    QVERIFY(!later.isFinished());
    release.release();
    later.waitForFinished();
    QVERIFY(worker && worker != QThread::currentThread());
    const std::optional<DecodedImage> decoded = later.result();
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(40, 20));
}

// A compressed drawing is inflated here, never by the drawing reader, and
// only up to the size a drawing may have: 407 KB that inflate to 400 MB
// are refused after the first 16 MB, and so is a compressed file that is no
// drawing, or one cut short.
void TestPictures::compressedDrawingsInflateUnderACap()
{
    const QByteArray bomb = testsupport::svgzBomb();
    QVERIFY(bomb.size() < 500'000);
    const DecodeBound portrait{.device = QSize(144, 144), .fills = true};
    QVERIFY(!ImageDecode::decode(bomb, portrait));
    QVERIFY(!ImageDecode::decode(bomb));
    // The same drawing, of a size a drawing may have, is read.
    const auto small = ImageDecode::decode(testsupport::svgzBomb(2), portrait);
    QVERIFY(small);
    QCOMPARE(small->image.size(), QSize(64, 64));
    // A compressed drawing of 8000 × 8000 is read at the size shown.
    const auto shown = ImageDecode::decode(testsupport::gzipped(testsupport::svgBomb()), portrait);
    QVERIFY(shown);
    QCOMPARE(shown->image.size(), QSize(144, 144));
    const QByteArray whole = testsupport::gzipped(testsupport::svgBomb());
    QVERIFY(!ImageDecode::decode(whole.left(whole.size() - 6), portrait));
    QVERIFY(!ImageDecode::decode(whole + "more", portrait));
    QVERIFY(!ImageDecode::decode(testsupport::gzipped(png(40, 20))));
    QVERIFY(!ImageDecode::decode(testsupport::gzipped(whole), portrait));
    // Inflating stops at its cap on size, and at its cap on time.
    const QByteArray two = testsupport::svgzBomb(2);
    QVERIFY(SvgDrawing::inflated(two));
    QVERIFY(!SvgDrawing::inflated(two, {.bytes = 1024 * 1024}));
    QVERIFY(!SvgDrawing::inflated(two, {.inflateMs = 0}));
}

void TestPictures::drawingsThatWouldDrawTooMuchAreRefused_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<bool>("read");
    const QByteArray open = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
                            " width='64' height='64'>";
    QTest::newRow("ten billion squares by uses of uses") << testsupport::useFanOutBomb() << false;
    QByteArray fewUses = open + "<defs><g id='g0'><rect width='8' height='8' fill='red'/></g>";
    for (int level = 1; level <= 3; ++level) {
        fewUses += "<g id='g" + QByteArray::number(level) + "'>";
        for (int use = 0; use < 3; ++use)
            fewUses += "<use xlink:href='#g" + QByteArray::number(level - 1) + "' x='" + QByteArray::number(use * 8) + "'/>";
        fewUses += "</g>";
    }
    QTest::newRow("twenty-seven squares by uses of uses") << fewUses + "</defs><use xlink:href='#g3'/></svg>"
                                                          << true;
    QTest::newRow("a group that uses itself")
        << open + "<g id='loop'><rect width='8' height='8'/><use xlink:href='#loop'/></g></svg>" << false;
    // Counted as if each use drew every element of the id: refused, and counted without
    // a list of all 1.6 billion pairs.
    QTest::newRow("40,000 uses of an id 40,000 squares share")
        << open + "<defs>" + QByteArray("<rect id='s' width='8' height='8'/>").repeated(40'000) + "</defs>" +
               QByteArray("<use xlink:href='#s'/>").repeated(40'000) + "</svg>"
        << false;
    QTest::newRow("a use naming nothing") << open + "<use xlink:href='#none'/><rect width='8' height='8'/></svg>"
                                          << true;
    QTest::newRow("groups 5000 deep")
        << open + QByteArray("<g>").repeated(5000) + "<rect width='8' height='8'/>" +
               QByteArray("</g>").repeated(5000) + "</svg>"
        << false;
    QTest::newRow("150,000 squares")
        << open + QByteArray("<rect width='8' height='8'/>").repeated(150'000) + "</svg>" << false;
    QTest::newRow("past 16 MB") << open + "<!--" + QByteArray(16 * 1024 * 1024, ' ') + "--></svg>" << false;
    QTest::newRow("a picture read from this computer")
        << open + "<image width='64' height='64' xlink:href='/usr/share/pixmaps/debian-logo.png'/></svg>" << false;
    QTest::newRow("a picture from a file address")
        << open + "<image width='64' height='64' href='file:///dev/zero'/></svg>" << false;
    QTest::newRow("an embedded picture")
        << open + "<image width='64' height='64' xlink:href='data:image/png;base64," + png(40, 20).toBase64() +
               "'/></svg>"
        << true;
    // Read one way the small picture, read another the bytes before it.
    QTest::newRow("an embedded picture that reads two ways")
        << open + "<image width='64' height='64' xlink:href='data:image/gif," +
               QUrl::toPercentEncoding(QString::fromLatin1(testsupport::gifBomb())) + ";base64," +
               png(40, 20).toBase64() + "'/></svg>"
        << false;
    QTest::newRow("an embedded 8000 × 8000 GIF")
        << open + "<image width='64' height='64' xlink:href='data:image/gif;base64," +
               testsupport::gifBomb().toBase64() + "'/></svg>"
        << false;
    QTest::newRow("an embedded drawing")
        << open + "<image width='64' height='64' xlink:href='data:image/svg+xml;base64," +
               testsupport::useFanOutBomb().toBase64() + "'/></svg>"
        << false;
    QTest::newRow("not well formed") << open + "<rect width='8' height='8'></svg>" << false;
}

// A drawing is read only when what it draws is bounded: each element as
// often as it is drawn, the nesting, the pictures it embeds.
void TestPictures::drawingsThatWouldDrawTooMuchAreRefused()
{
    QFETCH(QByteArray, drawing);
    QFETCH(bool, read);
    const auto decoded = ImageDecode::decode(drawing, {.device = QSize(144, 144), .fills = true});
    QCOMPARE(decoded.has_value(), read);
    if (decoded)
        QCOMPARE(decoded->image.size(), QSize(64, 64));
    // Compressed, the same.
    QCOMPARE(ImageDecode::decode(testsupport::gzipped(drawing), {.device = QSize(144, 144)}).has_value(), read);
}

// A picture asked for by a view that went before the worker reached it is
// dropped unread; the one asked for by a view still there is read.
void TestPictures::picturesOfAViewThatWentAreDropped()
{
    QSemaphore release;
    QSemaphore started;
    ImageDecode::workers().start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    auto* gone = new QObject;
    QObject stays;
    QFuture<std::optional<DecodedImage>> dropped = ImageDecode::decodeLater(png(40, 20), {}, gone);
    QFuture<std::optional<DecodedImage>> kept = ImageDecode::decodeLater(png(40, 20), {}, &stays);
    delete gone;
    release.release();
    dropped.waitForFinished();
    kept.waitForFinished();
    QVERIFY(!dropped.result());
    QVERIFY(kept.result());
}

void TestPictures::theBudgetLetsGoThePicturesDrawnLongestAgo()
{
    const qint64 one = solid(10, 10).sizeInBytes();
    PictureBudget budget(3 * one);
    // Views out of sight: a window that is not shown.
    QWidget hidden;
    QWidget *a = new QWidget(&hidden), *b = new QWidget(&hidden), *c = new QWidget(&hidden),
            *d = new QWidget(&hidden);
    HeldPicture pa(a, budget), pb(b, budget), pc(c, budget), pd(d, budget);
    QVERIFY(pa.hold(solid(10, 10)));
    QVERIFY(pb.hold(solid(10, 10)));
    QVERIFY(pc.hold(solid(10, 10)));
    QCOMPARE(budget.used(), 3 * one);
    pa.drawn();
    // b was drawn longest ago.
    QVERIFY(pd.hold(solid(10, 10)));
    QVERIFY(pb.isNull() && pb.wasLetGo());
    QVERIFY(!pa.isNull() && !pc.isNull() && !pd.isNull() && !pa.wasLetGo());
    QCOMPARE(budget.used(), 3 * one);
    // A larger picture lets as many go as it needs, never itself.
    QVERIFY(pa.hold(solid(10, 20)));
    QVERIFY(pc.isNull() && pc.wasLetGo());
    QCOMPARE(budget.used(), 3 * one);
    QCOMPARE(budget.peak(), 3 * one);
    // One past the whole budget is not held, and takes nothing from the rest.
    QVERIFY(!pb.hold(solid(20, 20)));
    QVERIFY(pb.isNull());
    QVERIFY(!pa.isNull() && !pd.isNull());
    QCOMPARE(budget.used(), 3 * one);
    // Cleared, their bytes are free.
    pa.clear();
    pd.clear();
    QCOMPARE(budget.used(), 0);
    QCOMPARE(budget.held(), 0);
}

void TestPictures::picturesOnScreenAreNeverLetGo()
{
    const qint64 one = solid(10, 10).sizeInBytes();
    PictureBudget budget(2 * one);
    QWidget window;
    window.resize(200, 100);
    auto* shown = new QWidget(&window);
    shown->setGeometry(0, 0, 50, 50);
    // Inside the window but outside what it shows, as a row scrolled away.
    auto* away = new QWidget(&window);
    away->setGeometry(0, 500, 50, 50);
    auto* later = new QWidget(&window);
    later->setGeometry(100, 0, 50, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HeldPicture onScreen(shown, budget), scrolledAway(away, budget), next(later, budget);
    QVERIFY(onScreen.hold(solid(10, 10)));
    QVERIFY(scrolledAway.hold(solid(10, 10)));
    scrolledAway.drawn();
    // The picture drawn longest ago is on screen: the one scrolled away goes.
    QVERIFY(next.hold(solid(10, 10)));
    QVERIFY(!onScreen.isNull());
    QVERIFY(scrolledAway.wasLetGo());
    // With only pictures on screen left, there is no room for another.
    QVERIFY(!scrolledAway.hold(solid(10, 10)));
    QVERIFY(!onScreen.isNull() && !next.isNull());
    // A lower limit lets go what it can.
    budget.setLimit(one);
    QCOMPARE(budget.used(), 2 * one);
    later->hide();
    budget.setLimit(one);
    QVERIFY(next.wasLetGo());
    QCOMPARE(budget.used(), one);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
