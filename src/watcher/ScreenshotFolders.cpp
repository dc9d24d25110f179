#include "watcher/ScreenshotFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "watcher/ScreenshotNames.h"

namespace vantorel {

QStringList screenshotFolders() {
  QStringList folders;
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty()) folders.push_back(QDir::cleanPath(desktop));

  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) return folders;
  // The tools name the folder in the session's language when they create it, and it keeps that
  // name when the language changes later, so every known name is looked for.
  for (const QString& name : screenshotFolderNames()) {
    const QString screenshots = QDir::cleanPath(pictures + u'/' + name);
    if (QFileInfo(screenshots).isDir() && !folders.contains(screenshots)) folders.push_back(screenshots);
  }
  return folders;
}

}  // namespace vantorel
