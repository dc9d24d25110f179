#pragma once
// Answers the window's open and save dialogs with whatever the test set, and counts what was
// asked. afterOpen runs once, after the open dialog has answered and before the window reads
// the file, so a test can pull the file away in between.
#include <functional>
#include <utility>

#include "window/FileDialogs.h"

namespace vantorel {

struct ScriptedDialogs final : FileDialogs {
  std::optional<QStringList> openAnswer = QStringList{};
  std::optional<QString> saveAnswer;
  std::function<void()> afterOpen;
  int openCalls = 0;
  int saveCalls = 0;
  QString proposedPath;

  std::optional<QStringList> chooseImageToOpen(QWidget*) override {
    ++openCalls;
    if (afterOpen) std::exchange(afterOpen, {})();
    return openAnswer;
  }
  std::optional<QString> chooseSaveDestination(QWidget*, const QString& proposed) override {
    ++saveCalls;
    proposedPath = proposed;
    return saveAnswer;
  }
};

}  // namespace vantorel
