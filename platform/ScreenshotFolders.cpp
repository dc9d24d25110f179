/*
 * Lists the desktop and then the Screenshots folder under Pictures, leaving out a location the
 * system does not name.
 */
#include "platform/ScreenshotFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantorel {

QStringList screenshotFolders() {
  QStringList folders;
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty()) folders.push_back(QDir::cleanPath(desktop));

  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty()) {
    const QString screenshots = QDir::cleanPath(pictures + QStringLiteral("/Screenshots"));
    // Both paths went through cleanPath, so this plain text comparison can spot a duplicate.
    if (QFileInfo(screenshots).isDir() && !folders.contains(screenshots))
      folders.push_back(screenshots);
  }
  return folders;
}

}  // namespace vantorel
