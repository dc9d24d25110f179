#pragma once
// A window whose open and save dialogs the test answers, in a temporary home (its Desktop and
// export folder are the test's own), with a folder for the test's files. The window deletes
// itself when closed, as the app's windows do, so a test may close it.
#include <memory>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TemporaryHome.h"
#include "window/ContentView.h"

namespace vantorel {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto owned = std::make_unique<ScriptedDialogs>();
    dialogs = owned.get();
    window = new ContentView(std::move(owned));
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  void TearDown() override { delete window.data(); }

  // A screenshot of one colour, saved as name in dir; returns its path.
  QString writeImage(const QString& name, QSize size = {320, 200}, QColor color = Qt::darkCyan) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  TemporaryHome home;
  QTemporaryDir dir;
  ScriptedDialogs* dialogs = nullptr;
  QPointer<ContentView> window;
};

}  // namespace vantorel
