#pragma once
// The plan of which input of vantorel-compose is written where, from the parsed command line. No
// files are touched here: what the plan needs to know about the file system and the terminal
// comes in as ComposeEnvironment, so it is pure and testable.
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "tools/compose/ComposeOptions.h"

namespace vantorel {

// Where each input goes. Several inputs are planned at once so that two of them can never write
// one file, or one write another's input before it has been read.
struct ComposeJob {
  QString input;                 // as given, or kStdStream
  QString output;                // a file path, or kStdStream for standard output
  std::optional<QString> clash;  // set when this job must not run: why, naming the other input
  std::optional<QString> skip;   // set when the input is left out on purpose, which is no failure: why
};

struct ComposeEnvironment {
  std::function<bool(const QString&)> isDirectory;
  bool stdoutIsTerminal = false;
  // Names of the entries of a folder ("" for the current one); asked only about the folders of
  // inputs that look like this tool's outputs.
  std::function<QStringList(const QString& folder)> folderEntries = {};
  std::function<bool(const QString&)> exists = {};
};

// The name written for an input when only a folder, or nothing, is given: "<stem>-vantorel.png".
[[nodiscard]] QString composedFileName(const QString& input);

// The entry names of one folder, indexed by stem (the name before its last extension), to tell
// this tool's pictures from the rest in one lookup each.
class FolderNames {
 public:
  explicit FolderNames(const QStringList& names);
  // For "<stem>-vantorel.png" with a "<stem>.<extension>" beside it, that name: the file is most
  // likely this tool's picture of it.
  [[nodiscard]] std::optional<QString> composedSource(const QString& fileName) const;

 private:
  QHash<QString, QString> byStem_;
};

// An output ending in "/" names a folder, which the caller creates when it is missing.
[[nodiscard]] std::variant<std::vector<ComposeJob>, UsageError> planComposeJobs(const ComposeOptions& options,
                                                                                const ComposeEnvironment& environment);

struct ComposeWatchPlan {
  QStringList folders;  // as given; empty: the app's screenshot folders, looked up on every look
  QString outputFolder;  // created by the caller when missing
};

[[nodiscard]] std::variant<ComposeWatchPlan, UsageError> planComposeWatch(const ComposeOptions& options,
                                                                          const ComposeEnvironment& environment);

}  // namespace vantorel
