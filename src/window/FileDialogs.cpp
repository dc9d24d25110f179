/*
 * Runs the desktop's file dialogs and turns their answers into paths the rest of the program can
 * use. Opening starts in a screenshots folder and collects paths from the chosen URLs. Saving
 * starts from the proposed path, passes the answer through withPngExtension and loops until the
 * resulting name is free, confirmed or cancelled. The dialogs live on the stack and block in exec,
 * so no state survives a call.
 */
#include "window/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "system/FilePath.h"
#include "codecs/ImageDecoder.h"

namespace vantorel {
namespace {

// Where screenshots usually are: the screenshot tools' folder, else Pictures, else home.
QString startFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  for (const QString& folder : {pictures + "/Screenshots", pictures}) {
    // With no Pictures location the first candidate would be "/Screenshots" at the file system
    // root, hence the check for empty.
    if (!pictures.isEmpty() && QFileInfo(folder).isDir()) return folder;
  }
  return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

class SystemFileDialogs final : public FileDialogs {
 public:
  std::optional<QStringList> chooseImageToOpen(QWidget* parent) override {
    QStringList patterns;
    // Both cases: cameras and some screenshot tools write "Shot.PNG".
    for (const QString& extension : decodableImageExtensions()) patterns << "*." + extension << "*." + extension.toUpper();
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QFileDialog::tr("Images (%1)").arg(patterns.join(' ')));
    dialog.setDirectory(startFolder());
    // Cancelling gives a present but empty list; nullopt is kept for a dialog that failed.
    if (dialog.exec() != QDialog::Accepted) return QStringList{};
    // The URLs keep a name's bytes where the dialog knows them; the plain paths would not.
    QStringList chosen;
    // URLs that yield no path are dropped, so an accepted dialog can also end in an empty list.
    for (const QUrl& url : dialog.selectedUrls())
      if (const QString path = pathFromFileUrl(url); !path.isEmpty()) chosen << path;
    return chosen;
  }

  std::optional<QString> chooseSaveDestination(QWidget* parent, const QString& proposedPath) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QFileDialog::tr("PNG image (*.png)"));
    dialog.setDefaultSuffix("png");
    const QFileInfo proposed(proposedPath);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    // Choosing "shot.jpg" gives "shot.jpg.png". If that exists the user is asked here; No reopens
    // the dialog with "shot.jpg.png" selected, and accepting it then returns at once, because the
    // name no longer changes.
    for (;;) {
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      const QString chosen = dialog.selectedFiles().first();
      const QString destination = withPngExtension(chosen);
      // The dialog asked about replacing the name the user typed; the file written is another.
      if (destination == chosen || !QFileInfo::exists(destination)) return destination;
      const auto answer = QMessageBox::question(
          parent, QFileDialog::tr("Replace File"),
          QFileDialog::tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(destination).fileName()),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      if (answer == QMessageBox::Yes) return destination;
      dialog.selectFile(QFileInfo(destination).fileName());
    }
  }
};

}  // namespace

QString defaultExportFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

QString withPngExtension(const QString& path) {
  // A file named just ".png" has an empty base name, so it does not count as having the extension
  // and becomes ".png.png".
  if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && QFileInfo(path).completeBaseName() != QString())
    return path;
  // "x." would otherwise become "x..png".
  QString base = path;
  // Names that begin with a dot keep their trailing one: ".a." becomes ".a..png".
  if (base.endsWith('.') && !QFileInfo(base).fileName().startsWith('.')) base.chop(1);
  return base + QStringLiteral(".png");
}

std::unique_ptr<FileDialogs> makeSystemFileDialogs() { return std::make_unique<SystemFileDialogs>(); }

}  // namespace vantorel
