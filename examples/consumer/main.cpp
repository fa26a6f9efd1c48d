// Inverts a red picture with the Prismatica filter library and checks that it turned cyan.
#include <prismatica/Catalogue.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv); // the GPU context needs no display, nor a GUI application

    const std::unique_ptr<prismatica::Filter> invert = prismatica::CreateFilter(QStringLiteral("Invert"));
    if (!invert) {
        std::fprintf(stderr, "no GPU context\n");
        return 1;
    }
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    invert->setInput(red);
    const QImage& output = invert->render();
    const QRgb pixel = output.isNull() ? 0 : output.pixel(4, 4);
    std::printf("Invert of red: #%08X\n", pixel);
    return pixel == qRgb(0, 255, 255) ? 0 : 1;
}
