// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Qt does not ask of an X11 window before it is mapped. Elsewhere (other
// platforms, the tests' offscreen one) these do nothing and know nothing.

#include <QColor>
#include <QMargins>
#include <optional>

class QWidget;

// The outer frame a window manager gives a window, known before the window
// is mapped: the window asks for it (the desktop convention
// _NET_REQUEST_FRAME_EXTENTS) and the manager announces it on the window
// (_NET_FRAME_EXTENTS). Without a window manager that answers, nothing is
// known.
void RequestFrameExtents(QWidget& window);
std::optional<QMargins> AnnouncedFrameExtents(QWidget& window);

// The colour the X server shows in the window from the moment it is mapped
// until the program has painted it (black otherwise).
void SetUnpaintedColour(QWidget& window, const QColor& colour);
