// The app as a native client of a real compositor: run by run-under-weston, which starts a
// private headless one at the scale it names in VANTOREL_EXPECTED_SCALE.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "window/ContentView.h"
#include "composition/ExportRendering.h"
#include "codecs/ImageDecoder.h"
#include "portal/ScreenshotPortal.h"
#include "widgets/StyledButton.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/portal/TestPortalProcess.h"

namespace vantorel {
namespace {

// A colour nothing else on the screen has, so its pixels can only be the screenshot's.
const QColor shotColor(212, 28, 148);

double expectedScale() { return qEnvironmentVariable("VANTOREL_EXPECTED_SCALE", "1").toDouble(); }

QString writeShot(const QTemporaryDir& dir) {
  QImage image(640, 400, QImage::Format_ARGB32);
  image.fill(shotColor);
  const QString path = dir.filePath("Screenshot on the compositor.png");
  EXPECT_TRUE(image.save(path));
  return path;
}

qsizetype countNear(const QImage& image, QColor color, int tolerance = 3) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  qsizetype count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      count += std::abs(qRed(row[x]) - color.red()) <= tolerance && std::abs(qGreen(row[x]) - color.green()) <= tolerance &&
               std::abs(qBlue(row[x]) - color.blue()) <= tolerance;
  }
  return count;
}

// The compositor's whole output, through its own screenshot client.
std::optional<QImage> screenshotOfOutput(const QTemporaryDir& dir) {
  QDir folder(dir.filePath("output"));
  folder.removeRecursively();
  folder.mkpath(".");
  QProcess shooter;
  shooter.setWorkingDirectory(folder.path());
  shooter.start("weston-screenshooter", {});
  if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) return std::nullopt;
  const QStringList files = folder.entryList({"*.png"}, QDir::Files);
  if (files.isEmpty()) return std::nullopt;
  QImage image(folder.filePath(files.first()));
  if (image.isNull()) return std::nullopt;
  return image;
}

// Keeps a picture for a person to look at, when the run says where.
void keep(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("VANTOREL_ARTIFACTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(QDir(folder).filePath(name));
}

TEST(WaylandSession, WindowOpensImportsRendersAndExportsAtTheOutputsScale) {
  ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  QTemporaryDir dir;
  const QString shot = writeShot(dir);
  auto owned = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* dialogs = owned.get();
  ContentView window(std::move(owned));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
  EXPECT_DOUBLE_EQ(window.devicePixelRatioF(), expectedScale());

  dialogs->openAnswer = QStringList{shot};
  window.toolbarImport()->trigger();
  ASSERT_TRUE(window.state().sourceImage);

  // The preview draws at the output's pixel density, the screenshot crisp in its middle.
  const QImage preview = window.grab().toImage();
  EXPECT_DOUBLE_EQ(preview.devicePixelRatio(), expectedScale());
  EXPECT_GT(countNear(preview, shotColor), 40000 * expectedScale() * expectedScale());

  const QString out = dir.filePath("exported.png");
  dialogs->saveAnswer = out;
  window.toolbarExport()->trigger();
  const auto exported = loadImage(out);
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->size(), QSize(2400, 1488));
  EXPECT_GT(countNear(*exported, shotColor), 500000);
}

// What a user does: presses Take Screenshot, and the portal's picture shows in the window on
// the compositor's output.
TEST(WaylandSession, AScreenshotThroughThePortalLandsInThePreview) {
  QTemporaryDir dir;
  const QString shot = writeShot(dir);
  TestPortal portal;
  ASSERT_TRUE(portal.start()) << "the test portal did not come up on the session bus";
  portal.answer("taken", fileUri(shot));

  ContentView window(std::make_unique<ScriptedDialogs>());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
  ASSERT_TRUE(waitFor([&] { return window.screenshotPortal().isAvailable(); }));
  StyledButton* button = window.panel().takeScreenshot;
  for (QWidget* w = button; w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(button, 0, 24);
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return window.state().sourceImage.has_value(); }));

  QImage output;
  const bool shown = waitFor([&] {
    const auto picture = screenshotOfOutput(dir);
    if (picture) output = *picture;
    return picture && countNear(output, shotColor) > 40000 * expectedScale() * expectedScale();
  }, 20000);
  keep(output, "portal-screenshot-in-preview.png");
  EXPECT_TRUE(shown) << "the portal's screenshot never showed on the compositor's output";
}

// The program, started the way a desktop starts it from its menu entry with a file: no platform
// named, no session type set, only the compositor's socket. It must come up on Wayland by itself,
// under its menu entry's name and at the output's scale, with the file imported and rendered.
TEST(WaylandSession, AppChoosesWaylandAndShowsAFileFromItsCommandLineUnderItsOwnAppIdTitleAndScale) {
  QTemporaryDir dir;
  const QString shot = writeShot(dir);
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.remove("XDG_SESSION_TYPE");
  env.remove("DISPLAY");
  env.insert("WAYLAND_DEBUG", "client");  // the protocol the app speaks, on its standard error
  env.insert("HOME", dir.path());
  app.setProcessEnvironment(env);
  app.start(VANTOREL_APP, {shot});
  ASSERT_TRUE(app.waitForStarted(10000));

  // Shown once the program has named its window and the screenshot shows in its preview (the
  // windows of the tests before are gone by then).
  QImage output;
  bool shown = false;
  QByteArray protocol;
  QElapsedTimer clock;
  clock.start();
  while (!shown && clock.elapsed() < 30000 && app.state() == QProcess::Running) {
    protocol += app.readAllStandardError();
    if (!protocol.contains("set_app_id(")) {
      QTest::qWait(20);
      continue;
    }
    const auto picture = screenshotOfOutput(dir);
    ASSERT_TRUE(picture) << "weston-screenshooter gave no picture";
    output = *picture;
    shown = countNear(output, shotColor) > 40000 * expectedScale() * expectedScale();
    if (!shown) QTest::qWait(100);
  }
  protocol += app.readAllStandardError();
  keep(output, "app-on-compositor.png");
  ASSERT_TRUE(shown) << "the window never showed the file on the compositor's output";

  EXPECT_TRUE(protocol.contains("set_app_id(\"vantorel\")"));
  EXPECT_TRUE(QFile::exists(QStringLiteral(VANTOREL_SOURCE_DIR "/data/vantorel.desktop")));
  EXPECT_TRUE(protocol.contains("set_title(\"Kelvessa\")"));
  // Full-density buffers on a HiDPI output, not a scale-1 picture the compositor blows up.
  if (expectedScale() > 1) {
    EXPECT_TRUE(protocol.contains(QByteArray("set_buffer_scale(") + QByteArray::number(int(expectedScale())) + ")"));
  }

  app.terminate();
  if (!app.waitForFinished(10000)) app.kill();
}

}  // namespace
}  // namespace vantorel

int main(int argc, char** argv) {
  // Named outright: without a compositor this fails at once instead of falling back to another
  // platform and passing.
  qputenv("QT_QPA_PLATFORM", "wayland");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
