// Build-time tool: renders the icon's SVG into the PNG sizes the hicolor theme asks for.
#include "IconSvg.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

// Exit code 2 means bad arguments, 1 an SVG that cannot be read or a PNG that cannot be written.
// Sizes are handled one after another, so images written before a failing size stay on disk.
int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fputs("usage: quobble_icongen ICON.svg OUTPUT_DIR ICON_NAME SIZE...\n"
                   "writes OUTPUT_DIR/<SIZE>x<SIZE>/apps/ICON_NAME.png for each SIZE\n",
                   stderr);
        return 2;
    }
    const QString svgFile = QString::fromLocal8Bit(argv[1]);
    const QString outputDir = QString::fromLocal8Bit(argv[2]);
    const QString iconName = QString::fromLocal8Bit(argv[3]);

    const IconSvg icon = IconSvg::fromFile(svgFile);
    if (!icon.isValid()) {
        std::fprintf(stderr, "quobble_icongen: %s\n", qPrintable(icon.errorString()));
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // toInt clears ok for text that is no number or overflows an int; the range then keeps
        // render from getting zero, a negative size or a huge image.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "quobble_icongen: bad size %s\n", argv[i]);
            return 2;
        }
        // One arg(size) fills both %2 places: 48 gives 48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, iconName);
        // mkpath also succeeds when the directory already exists, so the tool can run again over
        // its old output.
        if (!QDir().mkpath(dir) || !icon.render(size).save(file, "PNG")) {
            std::fprintf(stderr, "quobble_icongen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
