// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures, drawn rather than shipped: the splash picture, the
// backdrop of the results panel and the window icon.

#include <QPixmap>

QPixmap SplashPicture();   // 270 x 196
QPixmap ResultsPicture();  // 212 x 137
QPixmap IconPicture();     // 64 x 64
QPixmap BannerPicture();   // 345 x 49
