// The state pictures beside the items' text, as drawn on screen. Registered twice: at the
// screen's own density and at twice that, where the pictures must stay sharp.
#include "platform/framework/ImageList.hpp"
#include "platform/tree/TreeControl.hpp"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using pf::TreeControl;
using pf::TreeItem;

namespace {

// Three cells: blank, solid red, and white with a blue line half a pixel wide at x = 8.
const char* const kStrip = "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='16'>"
                           "<rect x='0' y='0' width='48' height='16' fill='#ffffff'/>"
                           "<rect x='16' y='0' width='16' height='16' fill='#ff0000'/>"
                           "<rect x='40' y='0' width='0.5' height='16' fill='#0000ff'/>"
                           "</svg>";

} // namespace

class TreeControlPictureTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<pf::ImageList> pictures;
    std::unique_ptr<TreeControl> tree;
    TreeItem red, none, line;

    // Pixels of exactly `colour` in the row of `item`, as the screen shows them.
    int count(TreeItem item, QRgb colour) const {
        const QImage shot = tree->viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect row = tree->itemRect(item);
        int found = 0;
        for (int y = int(row.top() * ratio); y < int((row.bottom() + 1) * ratio); ++y)
            for (int x = 0; x < shot.width(); ++x)
                found += (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("strip.svg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kStrip);
        file.close();
        pictures = std::make_unique<pf::ImageList>(file.fileName(), 16);
        QCOMPARE(pictures->count(), 3);
    }
    void init() {
        tree = std::make_unique<TreeControl>();
        tree->resize(200, 200);
        red = tree->insertItem("red");
        none = tree->insertItem("none");
        line = tree->insertItem("line");
        tree->setStateImage(red, 1);
        tree->setStateImage(line, 2);
        tree->setStateImageList(pictures.get());
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    }
    void cleanup() { tree.reset(); }

    void eachItemShowsItsOwnPictureAtSixteenPixels() {
        const qreal ratio = tree->viewport()->devicePixelRatioF();
        const int cell = int(16 * ratio);
        QCOMPARE(count(red, qRgb(255, 0, 0)), cell * cell);
        QCOMPARE(count(none, qRgb(255, 0, 0)), 0); // picture 0 shows nothing
        QVERIFY(tree->itemRect(none).height() >= 16);
        // Changing an item's picture shows at once.
        tree->setStateImage(none, 1);
        tree->setStateImage(red, 0);
        QCOMPARE(count(none, qRgb(255, 0, 0)), cell * cell);
        QCOMPARE(count(red, qRgb(255, 0, 0)), 0);
    }

    void picturesStaySharpOnDenseScreens() {
        if (tree->viewport()->devicePixelRatioF() < 2)
            QSKIP("needs a screen of twice the usual density (QT_SCALE_FACTOR=2)");
        // A line half a pixel wide only comes out pure blue when drawn for this density.
        QVERIFY(count(line, qRgb(0, 0, 255)) >= 16);
    }
};

QTEST_MAIN(TreeControlPictureTest)
#include "tree_control_picture_test.moc"
