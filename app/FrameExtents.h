#pragma once
// The outer frame a window manager gives a window, known before the window
// is mapped: the window asks for it (the desktop convention
// _NET_REQUEST_FRAME_EXTENTS) and the manager announces it on the window
// (_NET_FRAME_EXTENTS). On X11 only; elsewhere, and without a window manager
// that answers, nothing is known.

#include <QMargins>
#include <optional>

class QWidget;

void RequestFrameExtents(QWidget& window);
std::optional<QMargins> AnnouncedFrameExtents(QWidget& window);
