// render_icon SVG SIZE PNG: the program's icon drawn at SIZE x SIZE pixels, at build time, for
// the icon theme's fixed sizes.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool number = false;
    const int size = args.size() == 4 ? args.at(2).toInt(&number) : 0;
    QSvgRenderer svg(args.value(1));
    if (!number || size < 1 || !svg.isValid())
        return 1;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image.save(args.at(3), "PNG") ? 0 : 1;
}
