// SPDX-License-Identifier: MIT
// The program's icon: a blue square of corners and its red smoothing. One
// description serves the window (MainIcon) and the icon theme's files that
// the install puts beside the programs (the pictures and the SVG).
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace lumask {

// The sizes the picture is drawn at, in pixels: those of the icon theme's
// fixed-size directories that desktops look in.
inline constexpr int MainIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The picture at `size` x `size` pixels, antialiased.
QImage MainIconImage(int size);
// The same picture as a scalable SVG document.
QString MainIconSvg();
// The window's icon: the picture at every size above.
QIcon MainIcon();

}  // namespace lumask
