#pragma once
// Points HOME and XDG_CONFIG_HOME at a fresh folder for the life of the object, so the Desktop
// and Pictures folders the watcher polls are the test's own. The Desktop is deliberately not
// called "Desktop", so every lookup must follow user-dirs.dirs.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vantorel {

class TemporaryHome {
 public:
  TemporaryHome() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").toUtf8());
    QDir(dir_.path()).mkpath(".config");
    QDir(dir_.path()).mkpath("Schreibtisch");
    QFile dirs(dir_.path() + "/.config/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly))
      dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  }
  ~TemporaryHome() {
    qputenv("HOME", oldHome_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  QString desktop() const { return dir_.path() + "/Schreibtisch"; }
  QString picturesScreenshots() const { return dir_.path() + "/Bilder/Screenshots"; }
  QString path(const QString& relative) const { return dir_.path() + "/" + relative; }

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_;
  QByteArray oldConfig_;
};

}  // namespace vantorel
