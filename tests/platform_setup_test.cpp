// SPDX-License-Identifier: GPL-3.0-or-later
// The defaults set for Qt's platform layer before the window starts: when the
// program tells Qt's Wayland platform not to draw window frames, when it
// starts on X11 (XWayland) instead, and GTK not to set up OpenGL (so that
// none of them loads it), that a user's own setting or platform always wins,
// and that the defaults leave the environment again.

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

// The returned lookup holds a reference to `env`, not a copy, so the map must outlive it; the
// tests here keep the map in a local variable or a table row for the whole call. A variable that
// is present but empty comes back as an empty string, and only an absent one as nullopt, which
// lets the cases tell "set to nothing" from "not set".
EnvironmentLookup LookupIn(const Env& env) {
  return [&env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Settings are compared whole, name and value together, so a default with the right name and
// another value does not match these constants.
const PlatformSetting kNoFrameFromQt{"QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"};
const PlatformSetting kNoGtkOpenGl{"GDK_GL", "disable"};
// Qt tries the platforms of such a list from left to right: X11 first, and Wayland still there if
// the X server cannot be used.
const PlatformSetting kX11ThenWayland{"QT_QPA_PLATFORM", "xcb;wayland"};

bool Contains(const std::vector<PlatformSetting>& settings, const PlatformSetting& s) {
  return std::find(settings.begin(), settings.end(), s) != settings.end();
}

// Looks at the name alone, unlike Contains, so it also finds the variable when it was given an
// unexpected value.
bool SetsVariable(const std::vector<PlatformSetting>& settings, const std::string& name) {
  return std::any_of(settings.begin(), settings.end(),
                     [&](const PlatformSetting& s) { return s.name == name; });
}

struct Case {
  const char* what;
  Env env;
  std::vector<std::string> args;  // after the program's name
  bool compositor_draws_frames;
  bool asks_compositor;
  bool disables_qts_frame;
  bool moves_to_x11;
};

TEST(PlatformSetup, FrameFromTheCompositorOrFromX11WhereThereIsOne) {
  const Env wayland = {{"WAYLAND_DISPLAY", "wayland-0"}};
  const Env wayland_and_x = {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
  // Takes the map by value and returns the changed copy, so one row's extra variable never reaches
  // the base environments that other rows share.
  const auto with = [](Env env, const char* name, const char* value) {
    env[name] = value;
    return env;
  };
  // The four flags at the end of a row follow the order of the fields in Case. In the third row
  // "false, true, false, true" reads: the compositor says no, it was asked, Qt's frame stays on,
  // and the program moves to X11. Rows that differ in one variable or argument from a neighbour
  // show which condition decides.
  const std::vector<Case> cases = {
      {"Wayland session, compositor draws frames", wayland, {}, true, true, true, false},
      {"... and an X server too: stays on Wayland", wayland_and_x, {}, true, true, true, false},
      {"frames left to the client (GNOME, Weston), XWayland there: X11",
       wayland_and_x,
       {},
       false,
       true,
       false,
       true},
      {"frames left to the client, no X server: Qt's own frame",
       wayland,
       {},
       false,
       true,
       false,
       false},
      {"frames left to the client, empty DISPLAY is no X server",
       with(wayland, "DISPLAY", ""),
       {},
       false,
       true,
       false,
       false},
      {"session type wayland without WAYLAND_DISPLAY",
       {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
       {},
       false,
       true,
       false,
       true},
      {"empty WAYLAND_DISPLAY is no Wayland session",
       {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}},
       {},
       false,
       false,
       false,
       false},
      {"X11 session",
       {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}},
       {},
       false,
       false,
       false,
       false},
      {"Wayland named by the user stays, even where X11 would do",
       with(wayland_and_x, "QT_QPA_PLATFORM", "wayland"),
       {},
       false,
       true,
       false,
       false},
      {"Wayland named on an X11 session, compositor draws frames",
       {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
       {},
       true,
       true,
       true,
       false},
      {"X11 named on a Wayland session",
       with(wayland, "QT_QPA_PLATFORM", "xcb"),
       {},
       false,
       false,
       false,
       false},
      {"Wayland among the named platform's fallbacks",
       with(wayland_and_x, "QT_QPA_PLATFORM", "xcb;wayland-egl"),
       {},
       true,
       true,
       true,
       false},
      {"empty QT_QPA_PLATFORM: Qt's choice, but the variable is the user's",
       with(wayland_and_x, "QT_QPA_PLATFORM", ""),
       {},
       false,
       true,
       false,
       false},
      {"-platform xcb on a Wayland session",
       wayland_and_x,
       {"-platform", "xcb"},
       false,
       false,
       false,
       false},
      {"--platform wayland wins over QT_QPA_PLATFORM",
       with(wayland_and_x, "QT_QPA_PLATFORM", "xcb"),
       {"--platform", "wayland"},
       false,
       true,
       false,
       false},
      {"the last -platform counts",
       wayland_and_x,
       {"-platform", "wayland", "-platform", "xcb"},
       false,
       false,
       false,
       false},
      {"-platform without a name names nothing",
       wayland_and_x,
       {"-platform"},
       false,
       true,
       false,
       true},
      {"user's own frame setting wins, even 0",
       with(wayland_and_x, "QT_WAYLAND_DISABLE_WINDOWDECORATION", "0"),
       {},
       false,
       false,
       false,
       false},
      {"user's own frame setting wins, even empty",
       with(wayland, "QT_WAYLAND_DISABLE_WINDOWDECORATION", ""),
       {},
       true,
       false,
       false,
       false},
      {"handed-over connection is left to Qt",
       with(wayland_and_x, "WAYLAND_SOCKET", "3"),
       {},
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Element 0 is the program's name, as in argv, so the options of a case start at element 1.
    std::vector<std::string> args = {"velistra"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Set afresh for each case and turned on only by the callback, so it records whether this call
    // put the question.
    bool asked = false;
    const std::vector<PlatformSetting> settings =
        DefaultPlatformSettings(LookupIn(c.env), args, [&] {
          asked = true;
          return c.compositor_draws_frames;
        });
    // Compared in both directions: a question that was put needlessly fails the case just as a
    // missing one does. On an X11 session, for instance, the compositor must not be asked at all.
    EXPECT_EQ(asked, c.asks_compositor);
    EXPECT_EQ(Contains(settings, kNoFrameFromQt), c.disables_qts_frame);
    EXPECT_EQ(Contains(settings, kX11ThenWayland), c.moves_to_x11);
    // Not finding "xcb;wayland" would not be enough here, since the variable could have been set
    // to something else. Where no move is expected, it must not be set to any value.
    if (!c.moves_to_x11) {
      EXPECT_FALSE(SetsVariable(settings, "QT_QPA_PLATFORM"));
    }
    // No row sets GDK_GL, so GTK's default is due in every case, whatever was decided about the
    // frame and the platform.
    EXPECT_TRUE(Contains(settings, kNoGtkOpenGl));
  }
}

TEST(PlatformSetup, GtkOpenGlLeftAloneWhenTheUserSetIt) {
  // The empty value and the one equal to the default are the edge cases: that the variable exists
  // is what counts, not what it holds.
  for (const char* value : {"", "always", "disable"}) {
    SCOPED_TRACE(value);
    const Env env = {{"DISPLAY", ":0"}, {"GDK_GL", value}};
    // With only an X server named there is no Wayland default to set, so GTK's is the only
    // candidate and the whole list must be empty.
    const std::vector<PlatformSetting> settings =
        DefaultPlatformSettings(LookupIn(env), {"velistra"}, [] { return false; });
    EXPECT_TRUE(settings.empty());
  }
}

// The process's own environment: the defaults are there between
// PreparePlatform and ForgetPlatformDefaults, a user's value stays throughout.
TEST(PlatformSetup, DefaultsLeaveTheEnvironmentAgain) {
  // nullopt records that a variable was not set, which the loop at the end needs to tell apart
  // from one set to an empty string.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name :
       {"GDK_GL", "QT_WAYLAND_DISABLE_WINDOWDECORATION", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
        "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "DISPLAY"}) {
    const char* value = std::getenv(name);
    // The text is copied before unsetenv, because the pointer from getenv refers to the
    // environment itself and may not survive a change to it.
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    // Starting with none of these variables set keeps the session the tests run in from deciding
    // the outcome.
    unsetenv(name);
  }
  // A writable array and a closing null pointer give the call the same shape of argv that main
  // receives.
  char program[] = "velistra";
  char* argv[] = {program, nullptr};

  // No Wayland session: only GTK's default.
  PreparePlatform(1, argv);
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "disable");
  ForgetPlatformDefaults();
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);

  // From here on GDK_GL belongs to the user: preparing must not replace "always" with "disable",
  // and forgetting must not remove it, although it is a variable that the program sets by default
  // elsewhere.
  setenv("GDK_GL", "always", 1);
  PreparePlatform(1, argv);
  ForgetPlatformDefaults();
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "always");

  // A Wayland session whose compositor does not answer (no runtime folder)
  // draws no frames; with an X server named, the platform moves to X11 until
  // the window has appeared.
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  setenv("DISPLAY", ":0", 1);
  PreparePlatform(1, argv);
  ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb;wayland");
  ForgetPlatformDefaults();
  // QT_QPA_PLATFORM was unset before PreparePlatform, so forgetting the default has to remove it,
  // not leave it empty: an empty value would count as the user's own.
  EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);

  // Puts back each saved value and removes the variables that were absent, including those this
  // test added.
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
  // Copied into strings before the first setenv, since the two pointers above may no longer be
  // valid once the environment changes.
  const std::optional<std::string> display =
      saved_display ? std::optional<std::string>(saved_display) : std::nullopt;
  const std::optional<std::string> runtime =
      saved_runtime ? std::optional<std::string>(saved_runtime) : std::nullopt;

  // An absolute path names the socket itself, so the runtime folder plays no part in this first
  // question.
  setenv("WAYLAND_DISPLAY", "/nonexistent/velistra-test-wayland", 1);
  EXPECT_FALSE(WaylandCompositorDrawsFrames());
  // A bare name is looked for in the runtime folder, and the next line takes that folder away, so
  // there is no path to try.
  setenv("WAYLAND_DISPLAY", "velistra-test-wayland", 1);
  unsetenv("XDG_RUNTIME_DIR");
  // Capturing starts after the first question, so the check for silence covers the case without a
  // runtime folder.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WaylandCompositorDrawsFrames());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  if (display)
    setenv("WAYLAND_DISPLAY", display->c_str(), 1);
  else
    unsetenv("WAYLAND_DISPLAY");
  // Needs no else branch: the test has already unset the variable, which is the right state if it
  // was absent before.
  if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
}

}  // namespace
