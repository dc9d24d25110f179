#pragma once
// The command line of vantorel-compose, read into plain values, and the plan of which input is
// written where. No files are touched here: what the plan needs to know about the file system
// and the terminal comes in as ComposeEnvironment, so both halves are pure and testable.
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include "model/CaptureSettings.h"
#include "composition/ExportRendering.h"

namespace vantorel {

// Standard input as an input, or standard output as an output.
inline const QString kStdStream = QStringLiteral("-");

// --size and --scale: each side of the canvas in points, and pixels per point.
inline constexpr int minCanvasSide = 200;
inline constexpr int maxCanvasSide = 8192;
inline constexpr int maxCanvasScale = 4;

struct ComposeOptions {
  CaptureSettings settings;
  QStringList inputs;             // in the order given; kStdStream for standard input. With watch: the folders
  std::optional<QString> output;  // the -o value, when given
  int jobs = 0;                   // cores to use; 0: all of them
  QSize canvas = exportCanvasSize.toSize();  // points; the app's export size unless --size says otherwise
  int scale = 1;                  // pixels per point
  bool watch = false;             // compose new screenshots as they appear, until interrupted
};

// What the command line asks for, when it is not a composition.
enum class ComposeRequest { help, version, listPresets };

struct UsageError {
  QString message;  // one line, no program name and no trailing newline
};

using ParsedCommandLine = std::variant<ComposeOptions, ComposeRequest, UsageError>;

// arguments: without the program name. GNU style: options and inputs mix freely, "--name=value"
// and "--name value" are the same, "--" ends the options, a lone "-" is standard input, and a
// repeated option keeps its last value.
[[nodiscard]] ParsedCommandLine parseComposeArguments(const QStringList& arguments);

[[nodiscard]] QString composeHelpText();
// One line per preset, in the picker's order: the name the options take, then the app's title.
[[nodiscard]] QString composePresetListText();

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
