#include "platform/ink/WrapWidth.hpp"

#include <QTest>

using namespace pf::ink;

class WrapWidthTest : public QObject {
    Q_OBJECT

private slots:
    void widensOnlyWhatTheLayoutCannotHold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("page");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("least");
        QTest::addColumn<qreal>("most");
        // Characters and lines are one unit each here.
        const QString tenLines = QStringLiteral("xxxx xxxx\n").repeated(10).chopped(1);
        QTest::newRow("short text") << QStringLiteral("abc\ndef") << 2.0 << 100.0 << 2.0 << 2.0;
        QTest::newRow("fits at the page") << tenLines << 9.0 << 20.0 << 9.0 << 9.0;
        // Three lines a paragraph at the page, two from 4.5 on: twenty lines.
        QTest::newRow("too tall at the page") << tenLines << 3.0 << 20.0 << 4.5 << 5.5;
        // A run of 1000 is held as four blocks of at most 256: four lines at the least.
        const QString run(1000, QLatin1Char('x'));
        QTest::newRow("run in pieces fits") << run << 300.0 << 4.0 << 300.0 << 300.0;
        QTest::newRow("run in pieces too tall at the page")
            << run << 200.0 << 4.0 << 256.0 << 257.0;
        QTest::newRow("cannot fit: as wide as may be")
            << run << 300.0 << 3.0 << WrapWidth::MaxWidth << WrapWidth::MaxWidth;
    }

    void widensOnlyWhatTheLayoutCannotHold() {
        QFETCH(QString, text);
        QFETCH(qreal, page);
        QFETCH(qreal, height);
        QFETCH(qreal, least);
        QFETCH(qreal, most);
        const qreal width = WrapWidth::of(text, page, {1, 1}, height);
        QVERIFY2(width >= least && width <= most, qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(WrapWidthTest)
#include "wrap_width_test.moc"
