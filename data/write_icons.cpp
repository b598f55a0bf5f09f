// SPDX-License-Identifier: MIT
// Writes the window's icon into an icon theme's directory, for the install:
//
//   lumask-icons DIR NAME
//
// makes DIR/scalable/apps/NAME.svg and DIR/<size>x<size>/apps/NAME.png at
// each size the window's icon has.
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

#include "appicon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumask-icons DIR NAME\n");
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    auto fail = [](const QString& what) {
        std::fprintf(stderr, "lumask-icons: cannot write %s\n", qPrintable(what));
        return 1;
    };

    for (const int size : lumask::MainIconSizes) {
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = theme.filePath(dir + u'/' + name + QStringLiteral(".png"));
        if (!theme.mkpath(dir) || !lumask::MainIconImage(size).save(path, "PNG")) return fail(path);
    }
    const QString path = theme.filePath(QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg"));
    QFile svg(path);
    if (!theme.mkpath(QStringLiteral("scalable/apps")) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(lumask::MainIconSvg().toUtf8()) < 0 || !svg.flush())
        return fail(path);
    return 0;
}
