// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformSetup.h"

#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if VELISTRA_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

namespace {

constexpr const char* kDisableDecoration = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
constexpr const char* kPlatform = "QT_QPA_PLATFORM";
// X11 through XWayland first; should no X server answer after all, Qt goes
// on to the next platform in the list instead of ending.
constexpr const char* kX11ThenWayland = "xcb;wayland";

bool IsSet(const EnvironmentLookup& env, const char* name) {
  return env(name).has_value();
}

bool IsSetNonEmpty(const EnvironmentLookup& env, const char* name) {
  const std::optional<std::string> value = env(name);
  return value && !value->empty();
}

// The platform the user named: Qt's -platform option (one dash or two, the
// name in the next argument, the last one counting), else a QT_QPA_PLATFORM
// that is not empty. Qt reads them the same way.
std::optional<std::string> NamedPlatform(const EnvironmentLookup& env,
                                         const std::vector<std::string>& args) {
  std::optional<std::string> named;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-platform" || args[i] == "--platform") named = args[++i];
  }
  if (named) return named;
  std::optional<std::string> platform = env(kPlatform);
  if (platform && !platform->empty()) return platform;
  return std::nullopt;
}

// Whether a list of platforms separated by ';' (Qt's fallbacks) holds a
// Wayland one.
bool NamesWayland(std::string_view list) {
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    if (list.substr(0, end).starts_with("wayland")) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

bool WaylandSession(const EnvironmentLookup& env) {
  return IsSetNonEmpty(env, "WAYLAND_DISPLAY") || env("XDG_SESSION_TYPE") == "wayland";
}

}  // namespace

std::vector<PlatformSetting> DefaultPlatformSettings(
    const EnvironmentLookup& env, const std::vector<std::string>& args,
    const std::function<bool()>& compositor_draws_frames) {
  std::vector<PlatformSetting> settings;
  // Read by GTK alone, when Qt's GTK platform theme starts it; its dialogs
  // draw without OpenGL.
  if (!IsSet(env, "GDK_GL")) settings.push_back({"GDK_GL", "disable"});
  // WAYLAND_SOCKET hands over a connection that only one client may take:
  // asking the compositor first would leave Qt without it. A frame setting
  // of the user's own decides the Wayland frame already.
  const std::optional<std::string> named = NamedPlatform(env, args);
  const bool may_use_wayland = named ? NamesWayland(*named) : WaylandSession(env);
  if (!may_use_wayland || IsSet(env, "WAYLAND_SOCKET") || IsSet(env, kDisableDecoration))
    return settings;
  if (compositor_draws_frames()) {
    settings.push_back({kDisableDecoration, "1"});
  } else if (!named && !IsSet(env, kPlatform) && IsSetNonEmpty(env, "DISPLAY")) {
    settings.push_back({kPlatform, kX11ThenWayland});
  }
  return settings;
}

#if VELISTRA_HAVE_WAYLAND_CLIENT

bool WaylandCompositorDrawsFrames() {
  // Without a runtime folder only an absolute WAYLAND_DISPLAY names a socket;
  // the library would print an error for anything else.
  const char* display_name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((display_name == nullptr || display_name[0] != '/') &&
      (runtime == nullptr || runtime[0] != '/'))
    return false;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool offered = false;
  static const wl_registry_listener kListener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
          *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {},
  };
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &offered);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && offered;
}

#else

bool WaylandCompositorDrawsFrames() {
  return false;
}

#endif

namespace {

// The names PreparePlatform set, for ForgetPlatformDefaults.
std::vector<std::string>& SetByUs() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void PreparePlatform(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const EnvironmentLookup env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  for (const PlatformSetting& s :
       DefaultPlatformSettings(env, args, WaylandCompositorDrawsFrames)) {
    if (setenv(s.name.c_str(), s.value.c_str(), /*overwrite=*/0) == 0) SetByUs().push_back(s.name);
  }
}

void ForgetPlatformDefaults() {
  for (const std::string& name : SetByUs()) qunsetenv(name.c_str());
  SetByUs().clear();
}
