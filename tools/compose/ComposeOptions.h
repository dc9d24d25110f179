#pragma once
// The command line of vantorel-compose, read into plain values: the settings, the inputs and
// outputs as given, and the requests that are no composition (help, version, presets). Which
// input is written where is ComposePlan's job. Pure: no files, no terminal.
#include <optional>
#include <variant>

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

}  // namespace vantorel
