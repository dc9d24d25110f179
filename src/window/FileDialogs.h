#pragma once
// The open and save dialogs behind a small interface, so tests can answer them with real files.
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace vantorel {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen files (empty when cancelled), or nothing when the dialog itself failed.
  virtual std::optional<QStringList> chooseImageToOpen(QWidget* parent) = 0;
  // The destination the user confirmed, or nothing when cancelled. proposedPath is the folder
  // to start in and the name to propose.
  virtual std::optional<QString> chooseSaveDestination(QWidget* parent, const QString& proposedPath) = 0;
};

// Where a window's first save dialog starts: the Pictures folder, else home.
[[nodiscard]] QString defaultExportFolder();

// path with ".png" appended unless its name already ends in ".png" (any case): "x.jpg" becomes
// "x.jpg.png", "x" becomes "x.png".
[[nodiscard]] QString withPngExtension(const QString& path);

// The desktop's own dialogs (through the portal where one runs).
[[nodiscard]] std::unique_ptr<FileDialogs> makeSystemFileDialogs();

}  // namespace vantorel
