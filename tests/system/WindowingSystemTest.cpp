#include <gtest/gtest.h>

#include "system/WindowingSystem.h"

namespace vantorel {
namespace {

TEST(WindowingSystem, WaylandWhenTheSessionHasACompositorX11OtherwiseAndAnExplicitChoiceWins) {
  struct Row {
    const char* qpa;
    const char* session;
    const char* wayland;
    const char* x11;
    const char* expected;  // nullptr: left to Qt
  };
  const Row rows[] = {
      {"", "wayland", "wayland-0", ":0", "wayland;xcb"},  // a desktop session with XWayland beside it
      {"", "", "wayland-1", "", "wayland;xcb"},           // a compositor that sets no session type
      {"", "tty", "wayland-1", "", "wayland;xcb"},        // started from a console
      {"", "wayland", "", "", "wayland;xcb"},             // the compositor's default socket
      {"", "x11", "", ":0", "xcb"},
      {"", "X11", "wayland-0", ":0", "xcb"},              // the session's word beats a stray socket
      {"", "", "", ":1", "xcb"},
      {"", "x11", "", "", nullptr},                       // nothing to connect to: Qt says why
      {"", "", "", "", nullptr},
      {"offscreen", "wayland", "wayland-0", ":0", nullptr},
      {"xcb", "wayland", "wayland-0", ":0", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.qpa << "|" << row.session << "|" << row.wayland << "|" << row.x11);
    const auto plugin = windowingPluginFor({row.qpa, row.session, row.wayland, row.x11});
    if (row.expected) {
      ASSERT_TRUE(plugin);
      EXPECT_EQ(*plugin, QByteArray(row.expected));
    } else {
      EXPECT_FALSE(plugin);
    }
  }
}

}  // namespace
}  // namespace vantorel
