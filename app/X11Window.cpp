// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11Window.h"

#include <QGuiApplication>
#include <QWidget>

#if VELISTRA_HAVE_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Null when Qt runs on a platform other than X11, so callers test it before any xcb call. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* Connection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Waits for the server's reply on each call. The 0 (only_if_exists) has the server create a name
// it doesn't know yet; XCB_ATOM_NONE therefore means the request failed.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

// Asks the window manager to estimate the frame before the window is mapped; winId() creates the
// native window if there is none yet. The answer comes later, as the property
// AnnouncedFrameExtents reads.
void RequestFrameExtents(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  xcb_client_message_event_t request;
  std::memset(&request, 0, sizeof request);
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = static_cast<xcb_window_t>(window.winId());
  request.type = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  // xcb only queues the event; without the flush it could sit in the buffer unsent.
  xcb_flush(c);
}

std::optional<QMargins> AnnouncedFrameExtents(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return std::nullopt;
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()),
                       Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  std::optional<QMargins> margins;
  // An absent property still yields a reply, with format 0; four 32-bit values make the 16 bytes.
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    // left, right, top, bottom
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // QMargins takes left, top, right, bottom: the property 4, 5, 24, 6 becomes QMargins(4, 24, 5,
    // 6).
    margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
  }
  std::free(reply);
  return margins;
}

void SetUnpaintedColour(QWidget& window, const QColor& colour) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen->root_depth != 24 && screen->root_depth != 32) return;  // 0xRRGGBB pixels only
  // rgb() carries alpha in the top byte: 0xFF000080 becomes 0x000080.
  const uint32_t pixel = colour.rgb() & 0xFFFFFFu;
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(window.winId()), XCB_CW_BACK_PIXEL,
                               &pixel);
  xcb_flush(c);
}

#else

// Without xcb, callers see the same results as on a platform other than X11.
void RequestFrameExtents(QWidget&) {}
void SetUnpaintedColour(QWidget&, const QColor&) {}
std::optional<QMargins> AnnouncedFrameExtents(QWidget&) {
  return std::nullopt;
}

#endif
