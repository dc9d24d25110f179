// The screenshot command against a real bus: run under dbus-run-session, which gives these tests a
// private session bus, with the stand-in portal (TestScreenshotPortal) started on it per test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "window/ContentView.h"
#include "portal/ScreenshotPortal.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/portal/TestPortalProcess.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using Outcome = ScreenshotPortal::Outcome;

const QColor earlierColor(20, 120, 130);
const QColor shotColor(212, 28, 148);

class ScreenshotCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(portal.start()) << "the test portal did not come up on the bus";
    earlier = writeImage("earlier.png", earlierColor);
    shot = writeImage("Screenshot from the portal.png", shotColor);
  }

  QString writeImage(const QString& name, QColor color) {
    QImage image(320, 200, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // A window with an earlier screenshot and a changed setting, so "as it was" means something.
  std::unique_ptr<ContentView> loadedWindow() {
    auto owned = std::make_unique<ScriptedDialogs>();
    owned->openAnswer = QStringList{earlier};
    auto window = std::make_unique<ContentView>(std::move(owned));
    window->toolbarImport()->trigger();
    window->panel().sliders.front().value.set(150);
    EXPECT_TRUE(waitFor([&] { return window->screenshotPortal().isAvailable(); }));
    return window;
  }

  // The window's request number `call` to the portal, which holds it unanswered.
  [[nodiscard]] bool requestLeftUnanswered(ContentView& window, int call) {
    portal.answer("silent");
    window.takeScreenshot();
    return waitFor([&] { return portal.lastRequest().value("calls").toInt() == call; });
  }

  static QColor middlePixel(const ContentView& window) {
    const QImage& image = *window.state().sourceImage;
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  QTemporaryDir dir;
  QString earlier;
  QString shot;
  TestPortal portal;  // outlives the windows, which close their requests on the way out
};

TEST_F(ScreenshotCommandTest, ATakenScreenshotIsImportedAndEveryOtherAnswerLeavesTheWindowAsItWas) {
  QFile broken(dir.filePath("Screenshot broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image at all");
  broken.close();

  struct Row {
    const char* mode;
    QString uri;
    Outcome outcome;
    bool imported;
  };
  const Row rows[] = {
      {"taken", fileUri(shot), Outcome::taken, true},
      {"elsewhere", {}, Outcome::taken, true},  // a portal that ignores the handle token
      {"cancelled", {}, Outcome::cancelled, false},
      {"error", {}, Outcome::failed, false},
      {"error", fileUri(shot), Outcome::failed, false},          // a failure that names a file anyway
      {"cancelled", fileUri(shot), Outcome::cancelled, false},
      {"refused", {}, Outcome::failed, false},             // the call itself fails
      {"silent", {}, Outcome::failed, false},              // never answers: the timeout ends it
      {"taken", fileUri(broken.fileName()), Outcome::taken, false},  // fails as its import would
      {"taken", QStringLiteral("https://example.org/Screenshot.png"), Outcome::failed, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " " << row.uri.toStdString());
    portal.answer(row.mode, row.uri);
    auto window = loadedWindow();
    const bool silent = QByteArray(row.mode) == "silent";
    window->screenshotPortal().setTimeouts(10s, silent ? 300ms : 10s);
    QSignalSpy finished(&window->screenshotPortal(), &ScreenshotPortal::finished);

    window->actions().takeScreenshot->trigger();
    // The command only asks: the window is unchanged until the portal's answer arrives.
    EXPECT_TRUE(window->screenshotPortal().isPending());
    EXPECT_EQ(middlePixel(*window), earlierColor);

    if (QByteArray(row.mode) == "elsewhere") {
      // The portal's reply reaches the window before this call's does; once handled, the window
      // listens on the portal's path, and the answer asked for next comes after.
      ASSERT_TRUE(waitFor([&] { return window->screenshotPortal().requestPath().endsWith(QLatin1String("/t1")); }));
      portal.answerLast(0, fileUri(shot));
    }
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
    QTest::qWait(20);  // room for a wrong second answer to show
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), row.outcome);
    EXPECT_FALSE(window->screenshotPortal().isPending());
    EXPECT_EQ(middlePixel(*window), row.imported ? shotColor : earlierColor);
    EXPECT_EQ(window->state().settings.padding, 150);

    const QVariantMap request = portal.lastRequest();
    EXPECT_EQ(request.value("calls").toInt(), 1);
    EXPECT_TRUE(request.value("interactive").toBool());
    EXPECT_FALSE(request.value("handle_token").toString().isEmpty());
    EXPECT_EQ(request.value("closes").toInt(), silent ? 1 : 0);  // a timed-out dialog is closed
    portal.stop();
    ASSERT_TRUE(portal.start());
  }
}

TEST_F(ScreenshotCommandTest, OnlyThePortalIsHeardOnTheRequestPath) {
  auto window = loadedWindow();
  QSignalSpy finished(&window->screenshotPortal(), &ScreenshotPortal::finished);
  ASSERT_TRUE(requestLeftUnanswered(*window, 1));

  // Another client of the bus answers first, on the very path the portal will use.
  const QVariantMap request = portal.lastRequest();
  const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                           .arg(QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_'),
                                request.value("handle_token").toString());
  QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
  QDBusMessage forged = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
  forged << 0u << QVariantMap{{"uri", fileUri(shot)}};
  ASSERT_TRUE(intruder.send(forged));
  // A round trip on the intruder's connection: the bus has routed the forged signal before the
  // portal's answer below, so that answer arrives second.
  (void)intruder.interface()->isServiceRegistered(portalName);
  portal.answerLast(1);

  ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
  EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::cancelled);
  EXPECT_EQ(middlePixel(*window), earlierColor);
  QDBusConnection::disconnectFromBus("intruder");
}

TEST_F(ScreenshotCommandTest, ANewRequestClosesThePendingOneAndAClosedWindowClosesItsOwn) {
  auto window = loadedWindow();
  QSignalSpy finished(&window->screenshotPortal(), &ScreenshotPortal::finished);
  ASSERT_TRUE(requestLeftUnanswered(*window, 1));

  portal.answer("taken", fileUri(shot));
  window->takeScreenshot();
  ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::taken);
  EXPECT_EQ(middlePixel(*window), shotColor);
  EXPECT_TRUE(waitFor([&] { return portal.lastRequest().value("closes").toInt() == 1; }));

  ASSERT_TRUE(requestLeftUnanswered(*window, 3));
  window.reset();
  EXPECT_TRUE(waitFor([&] { return portal.lastRequest().value("closes").toInt() == 2; }));
}

TEST_F(ScreenshotCommandTest, TheCommandFollowsThePortalOnTheBusDisabledButNeverHidden) {
  auto window = loadedWindow();
  const QAction* menuCommand = window->actions().takeScreenshot;
  const StyledButton* button = window->panel().takeScreenshot;
  EXPECT_TRUE(menuCommand->isEnabled());
  EXPECT_TRUE(button->isEnabled());

  portal.stop();
  ASSERT_TRUE(waitFor([&] { return !window->screenshotPortal().isAvailable(); }));
  EXPECT_FALSE(menuCommand->isEnabled());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(menuCommand->isVisible());
  EXPECT_FALSE(button->isHidden());
  window->takeScreenshot();  // the shortcut of a disabled command never gets here; a call does nothing
  EXPECT_FALSE(window->screenshotPortal().isPending());

  ASSERT_TRUE(portal.start());
  ASSERT_TRUE(waitFor([&] { return window->screenshotPortal().isAvailable(); }));
  EXPECT_TRUE(menuCommand->isEnabled());
  EXPECT_TRUE(button->isEnabled());
}

TEST(ScreenshotPortalWithoutBus, IsNeverAvailableAndAnswersARequestLaterWithFailure) {
  ScreenshotPortal portal(std::nullopt);
  QSignalSpy finished(&portal, &ScreenshotPortal::finished);
  portal.requestScreenshot();
  EXPECT_EQ(finished.count(), 0);
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), Outcome::failed);
  EXPECT_FALSE(portal.isAvailable());
}

TEST(ScreenshotPortalParentWindow, NamesX11WindowsOnly) {
  EXPECT_EQ(ScreenshotPortal::parentWindowIdentifier("xcb", 0x4a0000b), "x11:4a0000b");
  EXPECT_EQ(ScreenshotPortal::parentWindowIdentifier("wayland", 42), "");
  EXPECT_EQ(ScreenshotPortal::parentWindowIdentifier("offscreen", 42), "");
}

}  // namespace
}  // namespace vantorel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Only ever on a bus of their own: on a desktop's bus these tests would open its real
  // screenshot dialog.
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "no session bus: run these tests under dbus-run-session\n");
    return 1;
  }
  if (vantorel::portalOnBus()) {
    std::fprintf(stderr, "a desktop portal already runs on this bus: run these tests under dbus-run-session\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
