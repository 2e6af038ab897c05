// SPDX-License-Identifier: GPL-3.0-or-later
// The defaults set for Qt's platform layer before the window starts: when the
// program tells Qt's Wayland platform not to draw window frames and GTK not
// to set up OpenGL (so that neither loads it), that a user's own setting
// always wins, and that the defaults leave the environment again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlatformSetup.h"

namespace {

using Env = std::map<std::string, std::string>;

EnvironmentLookup LookupIn(const Env& env) {
  return [&env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

const PlatformSetting kNoFrameFromQt{"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"};
const PlatformSetting kNoGtkOpenGl{"GDK_GL", "disable"};

bool Contains(const std::vector<PlatformSetting>& settings, const PlatformSetting& s) {
  return std::find(settings.begin(), settings.end(), s) != settings.end();
}

struct Case {
  const char* what;
  Env env;
  bool compositor_draws_frames;
  bool asks_compositor;
  bool disables_qts_frame;
};

TEST(PlatformSetup, DisablesQtsFrameOnlyWhereTheCompositorDrawsOne) {
  const std::vector<Case> cases = {
      {"Wayland session, compositor draws frames",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       true,
       true,
       true},
      {"Wayland session, frames left to the client (GNOME, Weston)",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       false,
       true,
       false},
      {"session type wayland without WAYLAND_DISPLAY",
       {{"XDG_SESSION_TYPE", "wayland"}},
       true,
       true,
       true},
      {"empty WAYLAND_DISPLAY is no Wayland session",
       {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}},
       true,
       false,
       false},
      {"X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, true, false, false},
      {"Wayland forced on an X11 session",
       {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
       true,
       true,
       true},
      {"X11 forced on a Wayland session",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}},
       true,
       false,
       false},
      {"Wayland among the platform's fallbacks",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb;wayland-egl"}},
       true,
       true,
       true},
      {"user's own frame setting wins, even 0",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "0"}},
       true,
       false,
       false},
      {"user's own frame setting wins, even empty",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_WAYLAND_DISABLE_WINDOWDECORATION", ""}},
       true,
       false,
       false},
      {"handed-over connection is left to Qt",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"WAYLAND_SOCKET", "3"}},
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    const std::vector<PlatformSetting> settings = DefaultPlatformSettings(LookupIn(c.env), [&] {
      asked = true;
      return c.compositor_draws_frames;
    });
    EXPECT_EQ(asked, c.asks_compositor);
    EXPECT_EQ(Contains(settings, kNoFrameFromQt), c.disables_qts_frame);
    EXPECT_TRUE(Contains(settings, kNoGtkOpenGl));
  }
}

TEST(PlatformSetup, GtkOpenGlLeftAloneWhenTheUserSetIt) {
  for (const char* value : {"", "always", "disable"}) {
    SCOPED_TRACE(value);
    const Env env = {{"DISPLAY", ":0"}, {"GDK_GL", value}};
    const std::vector<PlatformSetting> settings =
        DefaultPlatformSettings(LookupIn(env), [] { return false; });
    EXPECT_TRUE(settings.empty());
  }
}

// The process's own environment: the defaults are there between
// PreparePlatform and ForgetPlatformDefaults, a user's value stays throughout.
TEST(PlatformSetup, DefaultsLeaveTheEnvironmentAgain) {
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"GDK_GL", "QT_WAYLAND_DISABLE_WINDOWDECORATION", "WAYLAND_DISPLAY",
                           "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  // No Wayland session, so no compositor is asked.
  for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
    unsetenv(name);

  unsetenv("GDK_GL");
  PreparePlatform();
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "disable");
  ForgetPlatformDefaults();
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);

  setenv("GDK_GL", "always", 1);
  PreparePlatform();
  ForgetPlatformDefaults();
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "always");

  for (const auto& [name, value] : saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// With no compositor to answer (a socket that does not exist, or no runtime
// folder to find it in), the question gets "no" at once and prints nothing:
// the program starts as it would without asking.
TEST(PlatformSetup, NoCompositorMeansNo) {
  const char* saved_display = std::getenv("WAYLAND_DISPLAY");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> display =
      saved_display ? std::optional<std::string>(saved_display) : std::nullopt;
  const std::optional<std::string> runtime =
      saved_runtime ? std::optional<std::string>(saved_runtime) : std::nullopt;

  setenv("WAYLAND_DISPLAY", "/nonexistent/velistra-test-wayland", 1);
  EXPECT_FALSE(WaylandCompositorDrawsFrames());
  setenv("WAYLAND_DISPLAY", "velistra-test-wayland", 1);
  unsetenv("XDG_RUNTIME_DIR");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WaylandCompositorDrawsFrames());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  if (display)
    setenv("WAYLAND_DISPLAY", display->c_str(), 1);
  else
    unsetenv("WAYLAND_DISPLAY");
  if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
}

}  // namespace
