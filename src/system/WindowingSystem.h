#pragma once
// Which of Qt's windowing plugins the app runs on. Qt on its own follows XDG_SESSION_TYPE only,
// so a Wayland session that does not set it (a compositor started from a console, a nested or
// headless one) would run the app through XWayland, blurry under the compositor's scaling.
#include <optional>

#include <QByteArray>

namespace vantorel {

// The variables the choice reads, as the process sees them.
struct SessionEnvironment {
  QByteArray qpaPlatform;     // QT_QPA_PLATFORM: an explicit choice, always respected
  QByteArray sessionType;     // XDG_SESSION_TYPE
  QByteArray waylandDisplay;  // WAYLAND_DISPLAY
  QByteArray x11Display;      // DISPLAY

  [[nodiscard]] static SessionEnvironment current();
};

// The plugin list to hand to Qt (tried in order), or nothing to leave the choice to Qt: when the
// user chose, or when there is no display of either kind to choose between.
[[nodiscard]] std::optional<QByteArray> windowingPluginFor(const SessionEnvironment& env);

// Applies the choice for this process; call before the application object exists.
void chooseWindowingSystem();

}  // namespace vantorel
