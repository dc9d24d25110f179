#include "system/WindowingSystem.h"

namespace vantorel {

SessionEnvironment SessionEnvironment::current() {
  return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
}

std::optional<QByteArray> windowingPluginFor(const SessionEnvironment& env) {
  if (!env.qpaPlatform.isEmpty()) return std::nullopt;
  const QByteArray session = env.sessionType.toLower();
  // An X11 session says so; a Wayland compositor may leave the session type at "tty" or unset
  // but always tells its clients where its socket is.
  if (session == "x11") return env.x11Display.isEmpty() ? std::nullopt : std::optional<QByteArray>("xcb");
  // X11 stays the fallback: when the compositor refuses us, XWayland still shows the window.
  if (session == "wayland" || !env.waylandDisplay.isEmpty()) return QByteArray("wayland;xcb");
  if (!env.x11Display.isEmpty()) return QByteArray("xcb");
  return std::nullopt;
}

void chooseWindowingSystem() {
  if (const auto plugin = windowingPluginFor(SessionEnvironment::current())) qputenv("QT_QPA_PLATFORM", *plugin);
}

}  // namespace vantorel
