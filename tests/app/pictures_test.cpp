// The compiled-in pictures: strips cut into the expected cells, blank cells blank, drawn cells
// drawn in the colours the tree and toolbar rely on, and crisp renderings at higher ratios.
#include "platform/framework/ImageList.hpp"
#include "res/Pictures.hpp"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// The tests address a strip's cells by a zero-based index. At 16 pixels a cell, toolbarStrip must
// give 6 cells and stateStrip 10, while appIcon is one cell of 64.
const QString toolbarStrip = QStringLiteral(":/res/bitmaps/bitmap128.svg");
const QString stateStrip = QStringLiteral(":/res/bitmaps/bitmap133.svg");
const QString appIcon = QStringLiteral(":/res/bitmaps/icon128.svg");

// Drawn means opaque pixels with neither yellow nor red in the majority, whereas Yellow and Red
// need more than half of the opaque pixels in that hue.
enum class Look { Blank, Drawn, Yellow, Red };

// The counters nest: yellow and red pixels are also opaque, opaque ones are also visible, and
// visible ones are among pixels. The two hue ranges do not overlap, so yellow plus red never
// exceeds opaque.
struct Coverage {
    int pixels = 0;
    int opaque = 0;  // alpha at least half
    int visible = 0; // any alpha at all
    int yellow = 0;  // opaque pixels of a strong yellow hue
    int red = 0;     // opaque pixels of a strong red hue
    // Starts true because measure() ands the corners into it. A corner must have alpha 0 exactly;
    // a faint one that would not count as opaque still clears the flag.
    bool cornersClear = true;
};

// Counts device pixels and ignores the pixmap's ratio, so a 16x16 cell at 2x gives 1024 pixels.
// Compare shares of pixels, not raw counts, between renderings of different ratios.
Coverage measure(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            ++c.pixels;
            if (colour.alpha() > 0)
                ++c.visible;
            // Alpha 127 counts as visible but not opaque, and 128 counts as both. Faint edge
            // pixels therefore stay out of the colour counts.
            if (colour.alpha() < 128)
                continue;
            ++c.opaque;
            // Greys have no hue and give -1 here. The saturation test below drops them before the
            // hue is looked at.
            const int hue = colour.hsvHue();
            if (colour.hsvSaturationF() < 0.5 || colour.valueF() < 0.5)
                continue;
            // A hue of 50 counts as yellow and one of 30 as neither yellow nor red.
            if (hue >= 40 && hue <= 65)
                ++c.yellow;
            // Red lies on both sides of the point where the hue circle wraps, so it takes two
            // ranges: 350 and 5 both count, 20 does not.
            if (hue >= 345 || (hue >= 0 && hue <= 12))
                ++c.red;
        }
    }
    // Three corners only: the pen hand's sleeve leaves its cell by the bottom-right one.
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom)})
        c.cornersClear = c.cornersClear && image.pixelColor(corner).alpha() == 0;
    return c;
}

} // namespace

// Makes Look known to Qt's metatype system, which the data columns of QTest rest on. The macro has
// to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Look)

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once before the first test, so the pictures are set up before a test opens
    // a ":/res" path.
    void initTestCase() {
        res::initPictures();
        res::initPictures(); // a second start-up call must be harmless
    }

    void stripsCutIntoCells_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("cells");
        QTest::newRow("toolbar") << toolbarStrip << 16 << 6;
        QTest::newRow("state images") << stateStrip << 16 << 10;
        QTest::newRow("application icon") << appIcon << 64 << 1;
    }
    void stripsCutIntoCells() {
        QFETCH(QString, resource);
        QFETCH(int, cellWidth);
        QFETCH(int, cells);
        // Checked before the list is built, so that a missing resource fails with its path instead
        // of as an invalid list.
        QVERIFY2(QFile::exists(resource), qPrintable(resource));
        const pf::ImageList list(resource, cellWidth);
        QVERIFY(list.isValid());
        QCOMPARE(list.count(), cells);
        QCOMPARE(list.cellSize(), QSize(cellWidth, cellWidth));
    }

    void cellsShowTheirPicture_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("index");
        QTest::addColumn<Look>("look");
        QTest::newRow("toolbar 0 yellow note") << toolbarStrip << 0 << Look::Yellow;
        QTest::newRow("toolbar 1 red book") << toolbarStrip << 1 << Look::Red;
        QTest::newRow("toolbar 2 hand and pen") << toolbarStrip << 2 << Look::Drawn;
        QTest::newRow("toolbar 3 written page") << toolbarStrip << 3 << Look::Drawn;
        QTest::newRow("toolbar 4 magnifier") << toolbarStrip << 4 << Look::Drawn;
        QTest::newRow("toolbar 5 eraser") << toolbarStrip << 5 << Look::Drawn;
        QTest::newRow("state 0 none") << stateStrip << 0 << Look::Blank;
        QTest::newRow("state 1 open book") << stateStrip << 1 << Look::Drawn;
        QTest::newRow("state 2 closed red book") << stateStrip << 2 << Look::Red;
        QTest::newRow("state 3 yellow note") << stateStrip << 3 << Look::Yellow;
        QTest::newRow("state 4 red note") << stateStrip << 4 << Look::Red;
        // The unused states still take up cells: indexes 5 to 9 must exist and be empty to make
        // the count of 10 that stripsCutIntoCells expects.
        for (int i = 5; i <= 9; ++i)
            QTest::addRow("state %d unused", i) << stateStrip << i << Look::Blank;
    }
    // The size is compared first, then measure() reduces the cell to counts, which are judged
    // against the row's Look.
    void cellsShowTheirPicture() {
        QFETCH(QString, resource);
        QFETCH(int, index);
        QFETCH(Look, look);
        const pf::ImageList list(resource, 16);
        const QPixmap pixmap = list.pixmap(index);
        QCOMPARE(pixmap.size(), QSize(16, 16));
        const Coverage c = measure(pixmap);
        // A picture with a white or coloured backdrop would show as a square in the tree.
        QVERIFY(c.cornersClear);
        // Tests visible rather than opaque, so a single faint pixel fails a blank cell. The early
        // return is needed because the strict comparisons further down, such as 0 < 0, would fail
        // for an empty cell.
        if (look == Look::Blank) {
            QCOMPARE(c.visible, 0);
            return;
        }
        // Integer division: a 16x16 cell has 256 pixels, so at least 51 must be opaque.
        QVERIFY2(c.opaque >= c.pixels / 5, qPrintable(QString::number(c.opaque)));
        // With 100 opaque pixels, 51 yellow ones pass and 50 do not.
        if (look == Look::Yellow)
            QVERIFY2(c.yellow * 2 > c.opaque, qPrintable(QString::number(c.yellow)));
        if (look == Look::Red)
            QVERIFY2(c.red * 2 > c.opaque, qPrintable(QString::number(c.red)));
        // A yellow cell goes through this check too, and a red cell through the next one. Exactly
        // half is refused here as well as above, so no cell can satisfy two looks.
        if (look != Look::Red)
            QVERIFY(c.red * 2 < c.opaque);
        if (look != Look::Yellow)
            QVERIFY(c.yellow * 2 < c.opaque);
    }

    void toolbarCellsAreDistinct() {
        const pf::ImageList list(toolbarStrip, 16);
        // Starting j at i + 1 compares each pair once and no cell with itself: 6 cells give 15
        // pairs.
        for (int i = 0; i < list.count(); ++i)
            for (int j = i + 1; j < list.count(); ++j)
                QVERIFY2(list.pixmap(i).toImage() != list.pixmap(j).toImage(),
                         qPrintable(QStringLiteral("cells %1 and %2").arg(i).arg(j)));
    }

    void cellsRenderSharpAtHigherRatios_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("toolbar pen at 2x") << toolbarStrip << 2 << 2.0;
        QTest::newRow("last toolbar cell at 2x") << toolbarStrip << 5 << 2.0;
        QTest::newRow("yellow note at 2x") << stateStrip << 3 << 2.0;
        QTest::newRow("red note at 3x") << stateStrip << 4 << 3.0;
    }
    void cellsRenderSharpAtHigherRatios() {
        QFETCH(QString, resource);
        QFETCH(int, index);
        QFETCH(qreal, ratio);
        const pf::ImageList list(resource, 16);
        const QPixmap one = list.pixmap(index, 1.0);
        const QPixmap many = list.pixmap(index, ratio);
        // The side in device pixels: 32 at a ratio of 2 and 48 at 3.
        const int side = qRound(16 * ratio);
        // size() is in device pixels and grows with the ratio, while the device-independent size
        // must stay 16x16 so that layouts do not change.
        QCOMPARE(many.size(), QSize(side, side));
        QCOMPARE(many.devicePixelRatio(), ratio);
        QCOMPARE(many.deviceIndependentSize(), QSizeF(16, 16));
        // The same picture, not a neighbour's: its opaque share matches the 1x rendering.
        const Coverage small = measure(one), large = measure(many);
        const qreal shareSmall = qreal(small.opaque) / small.pixels;
        const qreal shareLarge = qreal(large.opaque) / large.pixels;
        // The tolerance leaves room for edges that fall differently on a finer grid. If 128 of 256
        // pixels are opaque at 1x, a share of 0.5, the larger rendering may have between 0.42 and
        // 0.58.
        QVERIFY2(qAbs(shareSmall - shareLarge) < 0.08,
                 qPrintable(QStringLiteral("%1 vs %2").arg(shareSmall).arg(shareLarge)));
        QVERIFY(large.cornersClear);
    }

    // Whatever ratio the screen has (125 %, 150 % and 175 % are common on laptops), a button's
    // picture is the cell drawn at that ratio, not a neighbouring ratio's rendering resized.
    void iconIsDrawnAtTheRatioAsked_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("side");
        // With a side of 16 these ratios ask for 16, 20, 24, 28 and 32 device pixels, all whole
        // numbers.
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::addRow("%g at 16", ratio) << ratio << 16;
        QTest::newRow("1.5 at 24") << 1.5 << 24;
    }
    void iconIsDrawnAtTheRatioAsked() {
        QFETCH(qreal, ratio);
        QFETCH(int, side);
        const pf::ImageList list(toolbarStrip, 16);
        for (int index = 0; index < list.count(); ++index) {
            const QPixmap shown = list.icon(index).pixmap(QSize(side, side), ratio);
            // The cell is 16 wide, so an icon of another side needs the ratio scaled by side / 16.
            // For 24 at 1.5 that is 2.25, and 16 * 2.25 gives the same 36 device pixels as 24 *
            // 1.5.
            QImage drawn = list.pixmap(index, ratio * side / 16).toImage();
            // The cell was drawn at the scaled ratio, but the icon's pixmap carries the ratio
            // asked for. Setting it changes no pixel and lets the two images be compared as
            // equals.
            drawn.setDevicePixelRatio(ratio);
            QCOMPARE(shown.devicePixelRatio(), ratio);
            // Both sides are brought to one format so that a different storage format does not
            // count as a difference; after that the pixels must match exactly.
            QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                     drawn.convertToFormat(QImage::Format_ARGB32));
            // A disabled button's picture is greyed at the same density.
            const QPixmap grey = list.icon(index).pixmap(QSize(side, side), ratio, QIcon::Disabled);
            // Sizes in device pixels are compared, so a disabled picture made at 1x and merely
            // labelled with the ratio would fail.
            QCOMPARE(grey.size(), shown.size());
            QVERIFY(grey.toImage() != shown.toImage());
        }
    }

    void iconHoldsEveryRatio() {
        // The list is a temporary that is gone after this statement, so the icon has to work
        // without it.
        const QIcon icon = pf::ImageList(appIcon, 64).icon(0);
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        // The 64 pixel cell at ratios 1, 2 and 3. Further sizes are allowed, since the test asks
        // only whether these are among them.
        for (const QSize size : {QSize(64, 64), QSize(128, 128), QSize(192, 192)})
            QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
        // More than 2048 opaque pixels, which is half of a 64x64 picture.
        QVERIFY(measure(icon.pixmap(QSize(64, 64))).opaque > 64 * 64 / 2);
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
