#pragma once
// The command line of vantorel-compose, read into plain values, and the plan of which input is
// written where. No files are touched here: what the plan needs to know about the file system
// and the terminal comes in as ComposeEnvironment, so both halves are pure and testable.
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "Shared/composition/CaptureSettings.h"

namespace vantorel {

// Standard input as an input, or standard output as an output.
inline const QString kStdStream = QStringLiteral("-");

struct ComposeOptions {
  CaptureSettings settings;
  QStringList inputs;            // in the order given; kStdStream for standard input
  std::optional<QString> output;  // the -o value, when given
  int jobs = 0;                   // cores to use; 0: all of them
};

// What the command line asks for, when it is not a composition.
enum class ComposeRequest { help, version };

struct UsageError {
  QString message;  // one line, no program name and no trailing newline
};

using ParsedCommandLine = std::variant<ComposeOptions, ComposeRequest, UsageError>;

// arguments: without the program name. GNU style: options and inputs mix freely, "--name=value"
// and "--name value" are the same, "--" ends the options, a lone "-" is standard input, and a
// repeated option keeps its last value.
[[nodiscard]] ParsedCommandLine parseComposeArguments(const QStringList& arguments);

[[nodiscard]] QString composeHelpText();

// Where each input goes. Several inputs are planned at once so that two of them can never write
// one file, or one write another's input before it has been read.
struct ComposeJob {
  QString input;                // as given, or kStdStream
  QString output;               // a file path, or kStdStream for standard output
  std::optional<QString> clash;  // set when this job must not run: why, naming the other input
};

struct ComposeEnvironment {
  std::function<bool(const QString&)> isDirectory;
  bool stdoutIsTerminal = false;
};

// The name written for an input when only a folder, or nothing, is given: "<stem>-vantorel.png".
[[nodiscard]] QString composedFileName(const QString& input);

[[nodiscard]] std::variant<std::vector<ComposeJob>, UsageError> planComposeJobs(const ComposeOptions& options,
                                                                                const ComposeEnvironment& environment);

}  // namespace vantorel
