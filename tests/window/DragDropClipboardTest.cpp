/*
 * Feeds pictures to a ContentView by drop and by paste, as raw image data and as file URLs, and
 * checks what copying leaves on the clipboard. drop() sends the two drag events and reports
 * whether the highlight was on between them; the paste tests fill the clipboard first and then
 * call pasteImage(). The clipboard belongs to the whole application, so a test puts its own
 * content there before relying on it. A new picture is told by its size, an unchanged one by its
 * cache key.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "window/ContentView.h"
#include "window/PreviewArea.h"
#include "composition/ExportRendering.h"
#include "widgets/ToggleSwitch.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtImageCodecs.h"

namespace vantorel {
namespace {

// Answers as if the user had cancelled, so that no real dialog can open and block the tests.
struct NoDialogs final : FileDialogs {
  std::optional<QStringList> chooseImageToOpen(QWidget*) override { return QStringList{}; }
  std::optional<QString> chooseSaveDestination(QWidget*, const QString&) override { return std::nullopt; }
};

class DragDropClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    window.show();
    window.panel().border->click();  // settings away from the defaults, to see them kept
  }

  // Sends the real drag-enter and drop events a desktop drag ends with.
  bool drop(const QMimeData& data) {
    QWidget* target = &window;
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Read between the two events, since the highlight has to be off again after the drop, whether
    // or not something was imported.
    const bool highlighted = window.previewArea()->dropHighlight();
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    EXPECT_FALSE(window.previewArea()->dropHighlight());
    return highlighted;
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    EXPECT_TRUE(vantorel::writeBytes(dir.filePath(name), bytes)) << name.toStdString();
    return dir.filePath(name);
  }

  QTemporaryDir dir;
  // Declared after dir, so the window is destroyed before the folder is removed.
  ContentView window{std::make_unique<NoDialogs>()};
};

TEST_F(DragDropClipboardTest, DroppingAFileOrImageDataImports) {
  const auto settings = window.state().settings;

  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(writeFile("Screenshot 1.png", solidPng({300, 200}, Qt::red)))});
  EXPECT_TRUE(drop(file));
  ASSERT_TRUE(window.state().sourceImage);
  EXPECT_EQ(window.state().sourceImage->size(), QSize(300, 200));

  QMimeData data;
  data.setData("image/png", solidPng({120, 90}, Qt::blue));
  EXPECT_TRUE(drop(data));
  EXPECT_EQ(window.state().sourceImage->size(), QSize(120, 90));
  EXPECT_EQ(window.state().settings, settings);
}

TEST_F(DragDropClipboardTest, DroppingOrPastingSomethingElseChangesNothing) {
  QMimeData loaded;
  loaded.setData("image/png", solidPng({64, 48}, Qt::green));
  drop(loaded);
  const qint64 key = window.state().sourceImage->cacheKey();

  QMimeData text;
  text.setText("just words");
  EXPECT_FALSE(drop(text));  // nothing importable: no highlight either
  QMimeData notAnImage;
  notAnImage.setUrls({QUrl::fromLocalFile(writeFile("notes.png", "not an image at all"))});
  drop(notAnImage);
  QMimeData damaged;
  // A PNG's signature takes 8 bytes and its header chunk 25, so 30 bytes end inside the header.
  damaged.setData("image/png", solidPng({10, 10}, Qt::red).left(30));
  drop(damaged);
  EXPECT_EQ(window.state().sourceImage->cacheKey(), key);

  // Allocated with new because the clipboard takes ownership of the data; a drop leaves it with
  // the sender, hence the objects on the stack above.
  auto* clipboardText = new QMimeData;
  clipboardText->setText("hello");
  QGuiApplication::clipboard()->setMimeData(clipboardText);
  window.pasteImage();
  EXPECT_EQ(window.state().sourceImage->cacheKey(), key);
}

TEST_F(DragDropClipboardTest, PasteImportsImageDataAndCopiedFiles) {
  auto* data = new QMimeData;
  data->setData("image/png", solidPng({50, 40}, Qt::yellow));
  QGuiApplication::clipboard()->setMimeData(data);
  window.pasteImage();
  ASSERT_TRUE(window.state().sourceImage);
  EXPECT_EQ(window.state().sourceImage->size(), QSize(50, 40));

  auto* file = new QMimeData;
  file->setUrls({QUrl::fromLocalFile(writeFile("copied.png", solidPng({70, 30}, Qt::cyan)))});
  QGuiApplication::clipboard()->setMimeData(file);
  window.pasteImage();
  EXPECT_EQ(window.state().sourceImage->size(), QSize(70, 30));
}

TEST_F(DragDropClipboardTest, CopyPutsTheExportBytesOnTheClipboardOnlyWhileLoaded) {
  // Nothing is loaded yet, so the copy must leave the clipboard alone; an emptied clipboard would
  // show as a missing text.
  auto* marker = new QMimeData;
  marker->setText("untouched");
  QGuiApplication::clipboard()->setMimeData(marker);
  window.copyExportPicture();
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), "untouched");

  auto* data = new QMimeData;
  data->setData("image/png", solidPng({400, 250}, Qt::darkMagenta));
  QGuiApplication::clipboard()->setMimeData(data);
  window.pasteImage();
  window.copyExportPicture();
  const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data("image/png");
  // Rendered afresh from the same image and settings, so the bytes match only if rendering gives
  // the same result twice. The clipboard held the 400 by 250 source before, so the comparison also
  // shows that the copy replaced it.
  const auto exported = renderExportPng(*window.state().sourceImage, window.state().settings);
  ASSERT_TRUE(exported);
  EXPECT_EQ(copied, *exported);
  EXPECT_EQ(QImage::fromData(copied).size(), QSize(2400, 1488));
}

}  // namespace
}  // namespace vantorel
