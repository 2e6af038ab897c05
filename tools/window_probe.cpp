// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how the running window answers, on an X11 display (Xvfb will
// do), from outside the program:
//   window_probe repaint SECONDS [PERIOD_MS]
//     covers the whole window with another one for PERIOD_MS (250), takes
//     it away, and times until the window shows its tab bar again; for
//     SECONDS; prints each delay and the worst.
//   window_probe click X Y CX CY CW CH [PID]
//     clicks at (X, Y) of the window's client area (through xdotool, whose
//     start counts in the figure) and times until the patch (CX, CY, CW x CH)
//     looks different; with PID, also until that process has ended.
// The window is the top-level one whose name holds "Velistra Multi Core".

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Finds a window by its title over xcb and judges its reactions purely from the pixels shown on
// the screen. main connects, searches the window tree and hands the window to Repaint or Click.
// Both work out screen rectangles once, take a reference picture with Grab before disturbing
// anything, then poll until the picture matches again or differs. The window must therefore stay
// in place and in view during a run. A delay is only as fine as one poll: a round trip for the
// pixels plus a 1 ms sleep.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Display {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
};

std::string WindowName(const Display& d, xcb_window_t w) {
  // The length is counted in 32-bit units, so 256 fetches up to 1024 bytes of the title.
  xcb_get_property_cookie_t cookie =
      xcb_get_property(d.c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(d.c, cookie, nullptr);
  std::string name;
  if (reply != nullptr) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
  }
  return name;
}

// Checks a whole level before descending, since a window manager may put the client window inside
// a frame. With depth 2 it reaches three levels below the root. A failed query counts as no match,
// so the search goes on with the next sibling.
std::optional<xcb_window_t> FindWindow(const Display& d, xcb_window_t parent, int depth) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d.c, xcb_query_tree(d.c, parent), nullptr);
  if (tree == nullptr) return std::nullopt;
  // This points into the reply, so tree is freed only after both loops.
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  std::optional<xcb_window_t> found;
  for (int i = 0; i < count && !found; ++i)
    if (WindowName(d, children[i]).find("Velistra Multi Core") != std::string::npos)
      found = children[i];
  for (int i = 0; i < count && !found && depth > 0; ++i)
    found = FindWindow(d, children[i], depth - 1);
  std::free(tree);
  return found;
}

struct Rect {
  int x, y, w, h;
};

// The window's client area on the screen.
Rect ClientArea(const Display& d, xcb_window_t w) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, w), nullptr);
  // Geometry positions are relative to the parent, which may be a frame; translating the window's
  // own (0, 0) to the root gives the true screen position.
  xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
      d.c, xcb_translate_coordinates(d.c, w, d.screen->root, 0, 0), nullptr);
  Rect r{t->dst_x, t->dst_y, g->width, g->height};
  std::free(g);
  std::free(t);
  return r;
}

// Reads the root window, so whatever covers the area is in the picture too. A failed request gives
// an empty vector.
std::vector<std::uint8_t> Grab(const Display& d, const Rect& r) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      d.c,
      xcb_get_image(d.c, XCB_IMAGE_FORMAT_Z_PIXMAP, d.screen->root, static_cast<std::int16_t>(r.x),
                    static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.w),
                    static_cast<std::uint16_t>(r.h), ~0u),
      nullptr);
  std::vector<std::uint8_t> pixels;
  if (image != nullptr) {
    const std::uint8_t* data = xcb_get_image_data(image);
    pixels.assign(data, data + xcb_get_image_data_length(image));
    std::free(image);
  }
  return pixels;
}

int Repaint(const Display& d, xcb_window_t w, double seconds, int period_ms) {
  const Rect client = ClientArea(d, w);
  // The tab bar of the upper pages: the same text whatever the engine does.
  const Rect tabs{client.x + 4, client.y + 6, 300, 20};
  // Later grabs are compared with this byte for byte, so the tab bar must already be drawn and
  // uncovered here. A client area at (100, 50) puts the strip at (104, 56).
  const std::vector<std::uint8_t> reference = Grab(d, tabs);
  const xcb_window_t cover = xcb_generate_id(d.c);
  // The values must follow the order of the mask bits: background pixel, then override-redirect.
  // The latter keeps the window manager from moving or framing the cover, so it lies exactly over
  // the client area.
  const std::uint32_t values[] = {d.screen->black_pixel, 1};
  xcb_create_window(d.c, XCB_COPY_FROM_PARENT, cover, d.screen->root,
                    static_cast<std::int16_t>(client.x), static_cast<std::int16_t>(client.y),
                    static_cast<std::uint16_t>(client.w), static_cast<std::uint16_t>(client.h), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, d.screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  std::vector<double> delays;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    xcb_map_window(d.c, cover);
    // xcb buffers requests; without the flush the cover would not be sure to appear before the
    // sleep.
    xcb_flush(d.c);
    std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
    xcb_unmap_window(d.c, cover);
    xcb_flush(d.c);
    // The server handles one connection's requests in order, so even the first grab below comes
    // after the unmapping.
    const auto uncovered = Clock::now();
    double delay = -1;
    while (MsSince(uncovered) < 20000) {
      if (Grab(d, tabs) == reference) {
        delay = MsSince(uncovered);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (delay < 0) {
      std::printf("not repainted within 20 s\n");
      return 1;
    }
    delays.push_back(delay);
    // Leaves the window uncovered before the next round. With 250 ms periods and a 30 ms delay a
    // round takes about 530 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
  }
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  // For an even count the median is the upper of the middle two: of four delays, the third
  // smallest.
  std::printf("uncovered %zu times: median %.1f ms, worst %.1f ms\n", sorted.size(),
              sorted[sorted.size() / 2], sorted.back());
  return 0;
}

bool Alive(pid_t pid) {
  // Signal 0 delivers nothing and only checks that the process exists; one that has exited still
  // counts until its parent reaps it.
  return kill(pid, 0) == 0;
}

int Click(const Display& d, xcb_window_t w, int x, int y, const Rect& patch_in_client,
          std::optional<pid_t> pid) {
  const Rect client = ClientArea(d, w);
  const Rect patch{client.x + patch_in_client.x, client.y + patch_in_client.y, patch_in_client.w,
                   patch_in_client.h};
  const std::vector<std::uint8_t> before = Grab(d, patch);
  const std::string sx = std::to_string(client.x + x), sy = std::to_string(client.y + y);
  const char* argv[] = {"xdotool", "mousemove", sx.c_str(), sy.c_str(), "click", "1", nullptr};
  const auto clicked = Clock::now();
  pid_t tool = 0;
  if (posix_spawnp(&tool, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::printf("xdotool not found\n");
    return 1;
  }
  std::optional<double> changed, ended;
  // Each moment is recorded once, at its first sighting. Without a PID the first change ends the
  // loop; with one, both events are needed, or 300 s must pass.
  while (MsSince(clicked) < 300000 && (!changed || (pid && !ended))) {
    if (!changed && Grab(d, patch) != before) changed = MsSince(clicked);
    if (pid && !ended && !Alive(*pid)) ended = MsSince(clicked);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Reaped only after polling, so waiting for the tool cannot delay the figures.
  waitpid(tool, nullptr, 0);
  if (changed)
    std::printf("the patch changed %.1f ms after the click\n", *changed);
  else
    std::printf("the patch did not change\n");
  if (pid) {
    if (ended)
      std::printf("the process ended %.1f ms after the click\n", *ended);
    else
      std::printf("the process did not end\n");
  }
  // Only the patch decides the exit status; the process's end is just reported.
  return changed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display d;
  d.c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(d.c)) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  // Takes the first screen of the display; the data belongs to the connection.
  d.screen = xcb_setup_roots_iterator(xcb_get_setup(d.c)).data;
  const std::optional<xcb_window_t> window = FindWindow(d, d.screen->root, 2);
  if (!window) {
    std::fprintf(stderr, "no Velistra Multi Core window on the display\n");
    return 2;
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "repaint" && argc >= 3)
    return Repaint(d, *window, std::atof(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 250);
  // Eight arguments are the program, the mode and six numbers; the PID is the optional ninth.
  if (mode == "click" && argc >= 8) {
    std::optional<pid_t> pid;
    if (argc >= 9) pid = static_cast<pid_t>(std::atoi(argv[8]));
    return Click(
        d, *window, std::atoi(argv[2]), std::atoi(argv[3]),
        Rect{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])}, pid);
  }
  std::fprintf(stderr,
               "usage: window_probe repaint SECONDS [PERIOD_MS]\n"
               "       window_probe click X Y CX CY CW CH [PID]\n");
  return 2;
}
