/*
 * Asks the user for an image to open or a place to save a PNG, using Qt's modal file dialogs. Both
 * dialogs start in the same screenshot folder and block until the user answers. Neither reads nor
 * writes the chosen file: the caller gets paths only.
 */
#include "Shared/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/ImageDecoder.h"

namespace vantorel {
namespace {

// Where screenshots usually are: the screenshot tools' folder, else Pictures, else home.
QString startFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  for (const QString& folder : {pictures + "/Screenshots", pictures}) {
    // Without the empty check, an unknown Pictures location would turn the first candidate into
    // "/Screenshots" at the file system root.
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
    // Cancelling gives an empty list rather than nullopt; importImage treats the two alike.
    if (dialog.exec() != QDialog::Accepted) return QStringList{};
    return dialog.selectedFiles();
  }

  std::optional<QString> chooseSaveDestination(QWidget* parent, const QString& proposedName) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QFileDialog::tr("PNG image (*.png)"));
    // Added when the typed name has no extension: "shot" comes back as "shot.png".
    dialog.setDefaultSuffix("png");
    dialog.setDirectory(startFolder());
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  }
};

}  // namespace

std::unique_ptr<FileDialogs> makeSystemFileDialogs() { return std::make_unique<SystemFileDialogs>(); }

}  // namespace vantorel
