/*
 * Turns the argument list of vantorel-compose into filled options, a request such as help, or the
 * first usage error met. The parser reduces each option to a long name with an optional attached
 * value, then matches that name against fixed names and two tables, kFlagOptions and
 * numberControls. The help text prints its flag and number rows from the same two tables, so a new
 * row is parsed and documented together. Checks that depend on several options at once, such as
 * the pixel count and the room left by the padding, wait until the whole list is read, because
 * options may come in any order.
 */
#include "tools/compose/ComposeOptions.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

#include "composition/ScreenshotCanvas.h"
#include "composition/ScreenshotCanvasLayout.h"
#include "model/SettingControls.h"

namespace vantorel {
namespace {

// A switch that can only turn something off: the parser writes false through the member pointer,
// so the option needs no value and repeating it changes nothing.
struct FlagOption {
  const char* name;
  bool CaptureSettings::*field;
  const char* meaning;
};

// Names are stored without the leading dashes, as the parser compares them after stripping those.
// The array length is part of the type and has to grow with a new row.
constexpr std::array<FlagOption, 3> kFlagOptions = {{
    {"no-border", &CaptureSettings::showBorder, "leave out the thin border around the card"},
    {"no-title-bar", &CaptureSettings::showTopBar, "leave out the window title bar"},
    {"no-light-bloom", &CaptureSettings::glassHighlight, "leave out the two light-bloom circles"},
}};

// Ten significant digits without trailing zeros: 24.0 prints as "24", and a stepped value like
// 0.15000000000000002 prints as "0.15".
QString number(double value) { return QString::number(value, 'g', 10); }

// Shared by the help text and the unknown-preset error, so both list the same names in the same
// order.
QString presetList() {
  QStringList names;
  for (CanvasPreset preset : allCanvasPresets) names << QString::fromUtf8(rawValue(preset));
  return names.join(QStringLiteral(", "));
}

// The number options are the panel's slider rows: the command line accepts exactly the values a
// user could set by dragging, so every output could also have come from the app. A value on the
// row's grid is snapped to it exactly; text parsing can leave 1e-15 residues.
std::optional<double> gridValue(const NumberControl& option, const QString& text) {
  bool ok = false;
  // On text that is no number the result is 0, which could be a legal value, so ok has to be
  // looked at before the value is.
  const double value = text.toDouble(&ok);
  // NaN has to be refused here: it compares false with both bounds and would pass the range test
  // below.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  if (value < option.lower || value > option.upper) return std::nullopt;
  // The grid starts at lower, not at zero. With lower 10 and step 4, the text "14" is 1 step and
  // passes, while "12" is 0.5 steps and is refused. The step must not be zero.
  const double steps = (value - option.lower) / option.step;
  const double whole = std::round(steps);
  // The tolerance is a fraction of one step, not an amount in the option's own unit, so it works
  // alike for coarse and fine rows.
  if (std::abs(steps - whole) > 1e-9) return std::nullopt;
  return option.lower + whole * option.step;
}

// Gives for example "0 to 1 in steps of 0.05"; used both in the help row and in the error for a
// refused value.
QString rangeText(const NumberControl& option) {
  return QStringLiteral("%1 to %2 in steps of %3").arg(number(option.lower), number(option.upper),
                                                       number(option.step));
}

// Lets one return statement give the error alternative of the result variant.
UsageError error(const QString& message) { return UsageError{message}; }

// "1080x1080", also with a capital X or a multiplication sign; whole points on each side.
std::optional<QSize> canvasSize(const QString& text) {
  // At most five digits per side, so the conversions to int below cannot overflow. The pattern is
  // static and is therefore built once.
  static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX\u00D7]\\s*(\\d{1,5})\\s*$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  // The pattern alone admits sides such as 100 or 99999; this holds them to 200 to 8192, both ends
  // included. Bad form and bad range give the same empty result, which is why the caller's message
  // states both rules.
  auto inRange = [](int side) { return side >= minCanvasSide && side <= maxCanvasSide; };
  if (!inRange(size.width()) || !inRange(size.height())) return std::nullopt;
  return size;
}

}  // namespace

// Reading stops at the first error or request. An error before "--help" is therefore reported
// instead of the help, while anything after "--help" is never looked at.
ParsedCommandLine parseComposeArguments(const QStringList& arguments) {
  ComposeOptions options;
  bool optionsEnded = false;

  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Whatever gets past this test starts with '-' and has at least two characters, which the
    // access to argument[1] below relies on.
    if (optionsEnded || argument == kStdStream || !argument.startsWith(u'-')) {
      options.inputs << argument;
      continue;
    }
    if (argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }

    // Normalise every spelling to a long name plus an optional attached value.
    QString name;
    // Empty and absent differ: "--output=" attaches an empty text, "--output" attaches nothing and
    // takes the next argument.
    std::optional<QString> attached;
    if (argument.startsWith(QLatin1String("--"))) {
      const qsizetype equals = argument.indexOf(u'=');
      // For "--size=800x600" the '=' is at index 6, so the name is the 4 characters from index 2
      // and the value starts at 7. Without '=' the length -1 takes the rest.
      name = argument.mid(2, equals < 0 ? -1 : equals - 2);
      if (equals >= 0) attached = argument.mid(equals + 1);
    } else {
      // In the short form the value follows the letter directly, so "-j4" becomes jobs with "4".
      // Since help takes no value, "-hx" is an unknown option.
      const QChar letter = argument[1];
      if (letter == u'o') name = QStringLiteral("output");
      else if (letter == u'j') name = QStringLiteral("jobs");
      else if (letter == u'h' && argument.size() == 2) name = QStringLiteral("help");
      else return error(QStringLiteral("unknown option '%1'").arg(argument));
      if (argument.size() > 2) attached = argument.mid(2);
    }
    // The spelling for messages, without any value: "--size=9x9" is shown as "--size" and "-j4" as
    // "-j".
    const QString shown = argument.startsWith(QLatin1String("--")) ? QStringLiteral("--") + name : argument.left(2);

    // Advances i when it uses the next argument, so it may be called only once per option. That
    // argument is taken even if it starts with a dash, which is what makes "-o -" work.
    auto takeValue = [&]() -> std::optional<QString> {
      if (attached) return attached;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // Yields an error only for an attached value; a separate argument after such an option is read
    // as an argument of its own.
    auto noValue = [&]() -> std::optional<UsageError> {
      if (attached) return error(QStringLiteral("option '%1' takes no value").arg(shown));
      return std::nullopt;
    };

    if (name == QLatin1String("help")) {
      if (auto e = noValue()) return *e;
      return ComposeRequest::help;
    }
    if (name == QLatin1String("version")) {
      if (auto e = noValue()) return *e;
      return ComposeRequest::version;
    }
    if (name == QLatin1String("list-presets")) {
      if (auto e = noValue()) return *e;
      return ComposeRequest::listPresets;
    }
    if (name == QLatin1String("watch")) {
      // The folders are the arguments that are not options; "--watch=FOLDER" adds one too.
      options.watch = true;
      if (attached) options.inputs << *attached;
      continue;
    }

    bool matched = false;
    for (const FlagOption& flag : kFlagOptions) {
      if (name != QLatin1String(flag.name)) continue;
      if (auto e = noValue()) return *e;
      options.settings.*flag.field = false;
      matched = true;
    }
    if (matched) continue;

    // Settled before a value is taken, so a mistyped option at the end of the line is reported as
    // unknown and not as lacking a value.
    const bool takesValue = name == QLatin1String("output") || name == QLatin1String("jobs") ||
                            name == QLatin1String("preset") || name == QLatin1String("size") ||
                            name == QLatin1String("scale") ||
                            std::any_of(numberControls.begin(), numberControls.end(),
                                        [&](const NumberControl& o) { return name == QLatin1String(o.optionName); });
    if (!takesValue) return error(QStringLiteral("unknown option '%1'").arg(shown));
    const std::optional<QString> value = takeValue();
    if (!value) return error(QStringLiteral("option '%1' needs a value").arg(shown));

    if (name == QLatin1String("output")) {
      // "--output=" or an empty argument gets this far as a value. The number and size options
      // need no such test, as their conversions fail on empty text.
      if (value->isEmpty()) return error(QStringLiteral("option '%1' needs a value").arg(shown));
      options.output = *value;
    } else if (name == QLatin1String("jobs")) {
      bool ok = false;
      const int jobs = value->toInt(&ok);
      // Zero is refused because in ComposeOptions it already stands for all cores. A number too
      // large for int clears ok and ends here too.
      if (!ok || jobs < 1)
        return error(QStringLiteral("%1 must be a whole number of at least 1, not '%2'").arg(shown, *value));
      options.jobs = jobs;
    } else if (name == QLatin1String("size")) {
      const std::optional<QSize> size = canvasSize(*value);
      if (!size)
        return error(QStringLiteral("%1 must be WIDTHxHEIGHT in points, each a whole number from %2 to %3, not '%4'")
                         .arg(shown)
                         .arg(minCanvasSide)
                         .arg(maxCanvasSide)
                         .arg(*value));
      options.canvas = *size;
    } else if (name == QLatin1String("scale")) {
      bool ok = false;
      const int scale = value->trimmed().toInt(&ok);
      if (!ok || scale < 1 || scale > maxCanvasScale)
        return error(
            QStringLiteral("%1 must be a whole number from 1 to %2, not '%3'").arg(shown).arg(maxCanvasScale).arg(*value));
      options.scale = scale;
    } else if (name == QLatin1String("preset")) {
      // The app shows the titles ("Ocean"); a name typed as shown there is meant just the same.
      const std::optional<CanvasPreset> preset = canvasPresetFromRawValue(value->toLower().toStdString());
      if (!preset)
        return error(QStringLiteral("unknown preset '%1'; valid presets: %2").arg(*value, presetList()));
      options.settings.background = background(*preset);
    } else {
      // takesValue admitted only the names handled above and those of this table, so a row is
      // found.
      for (const NumberControl& option : numberControls) {
        if (name != QLatin1String(option.optionName)) continue;
        const std::optional<double> parsed = gridValue(option, *value);
        if (!parsed)
          return error(QStringLiteral("%1 must be a number from %2, not '%3'").arg(shown, rangeText(option), *value));
        options.settings.*option.member = *parsed;
      }
    }
  }

  // The first factor is widened so that the whole product is computed in 64 bits. The side and
  // scale limits do not bound the area enough by themselves: 8192x8192 at scale 4 is 32768 x
  // 32768, or 1073741824 pixels.
  const qint64 pixels = qint64(options.canvas.width()) * options.scale * options.canvas.height() * options.scale;
  if (pixels > maxCanvasPixels)
    return error(QStringLiteral("--size %1x%2 at --scale %3 would be %4 x %5 pixels; a picture can have at most "
                                "%6 pixels (16384 x 16384)")
                     .arg(options.canvas.width())
                     .arg(options.canvas.height())
                     .arg(options.scale)
                     .arg(options.canvas.width() * options.scale)
                     .arg(options.canvas.height() * options.scale)
                     .arg(maxCanvasPixels));

  // Margin and padding keep their lengths on any canvas, so on a small one they can take all of
  // it, and the picture would be a card without its screenshot.
  auto leavesRoom = [&](double padding) {
    // Works on a copy, so trying other paddings leaves the parsed options alone. The layout is
    // asked with a nominal 1 x 1 screenshot, because no input has been opened and only the
    // remaining space matters.
    CaptureSettings settings = options.settings;
    settings.padding = padding;
    return !layoutScreenshotCanvas(QSizeF(options.canvas), QSizeF(1, 1), settings).screenshot.isEmpty();
  };
  if (!leavesRoom(options.settings.padding)) {
    // The result is dereferenced directly, so numberControls must keep a row for
    // CaptureSettings::padding.
    const NumberControl& padding = *std::find_if(numberControls.begin(), numberControls.end(), [](const NumberControl& c) {
      return c.member == &CaptureSettings::padding;
    });
    // Goes down from the requested padding one step at a time. If 200 is asked for with a step of
    // 4 and 120 is the first to fit, 196, 192 and so on are tried until 120, which the message
    // then names.
    double most = options.settings.padding;
    while (most > padding.lower && !leavesRoom(most)) most -= padding.step;
    const QString canvas = QStringLiteral("%1x%2").arg(options.canvas.width()).arg(options.canvas.height());
    return error(QStringLiteral("--padding %1 leaves no room for the screenshot on a %2 canvas%3; at most %4 fits")
                     .arg(number(options.settings.padding), canvas,
                          options.settings.showTopBar ? QStringLiteral(" with the title bar") : QString(),
                          number(most)));
  }
  return options;
}

QString composePresetListText() {
  QString text;
  // The name is padded to 10 characters so the titles line up; a longer name is not cut but pushes
  // its title to the right.
  for (CanvasPreset preset : allCanvasPresets)
    text += QStringLiteral("%1%2\n").arg(QString::fromUtf8(rawValue(preset)).leftJustified(10), title(preset));
  return text;
}

QString composeHelpText() {
  // Both are default-constructed, just like the options the parser starts from, so the defaults
  // printed are the ones really used.
  const CaptureSettings defaults;
  const ComposeOptions defaultOptions;
  // Each arg call fills the lowest-numbered marker still left, so the order of the calls below has
  // to match %1 to %6 in the text.
  QString text = QStringLiteral(
      "Usage: vantorel-compose [OPTION]... INPUT...\n"
      "  or:  vantorel-compose --watch [FOLDER]... -o FOLDER [OPTION]...\n"
      "Compose each screenshot INPUT into a PNG, exactly as the Vantorel app exports it\n"
      "(2400 x 1488 unless --size says otherwise). An INPUT of '-' is read from standard\n"
      "input. Earlier pictures of this tool (NAME-vantorel.png beside NAME.*) among several\n"
      "inputs are skipped.\n"
      "\n"
      "Output (default: <input-stem>-vantorel.png beside each input; standard output for\n"
      "standard input):\n"
      "  -o, --output PATH     with one input, the PNG file to write, or '-' for standard\n"
      "                        output; with one or several inputs, a folder to write\n"
      "                        <input-stem>-vantorel.png files into (made when missing\n"
      "                        if PATH ends in '/')\n"
      "      --size WxH        canvas size in points, each side %1 to %2 (default\n"
      "                        %3x%4); lengths stay absolute, as in the app's preview\n"
      "      --scale N         pixels per point, a whole number 1 to %5 (default %6)\n"
      "\n"
      "Watching:\n"
      "      --watch           run until interrupted, composing every new screenshot that\n"
      "                        appears in the FOLDERs into -o FOLDER (made when missing),\n"
      "                        printing the path of each picture written. Without FOLDERs:\n"
      "                        the app's auto-import folders (the Desktop, and the\n"
      "                        screenshot folder inside Pictures). It takes the files the\n"
      "                        app's auto-import takes (screenshot names as the common\n"
      "                        tools write them), each once it has stopped changing.\n"
      "                        SIGINT or SIGTERM ends it after the picture in hand, with\n"
      "                        status 0.\n"
      "\n"
      "Composition:\n")
      .arg(minCanvasSide)
      .arg(maxCanvasSide)
      .arg(defaultOptions.canvas.width())
      .arg(defaultOptions.canvas.height())
      .arg(maxCanvasScale)
      .arg(defaultOptions.scale);
  // The default is named here by hand, unlike the number rows, which read theirs from defaults.
  // Changing the default background means changing this line too.
  text += QStringLiteral("      --preset NAME     background, in any case: %1 (default %2)\n")
              .arg(presetList(), QString::fromUtf8(rawValue(CanvasPreset::aurora)));
  for (const NumberControl& option : numberControls) {
    // Six spaces and 18 padded characters start the description at column 24, in line with the
    // fixed text above. There is no separator after the padding, so a longer option name would run
    // into its description.
    const QString left = QStringLiteral("--%1 N").arg(QLatin1String(option.optionName));
    text += QStringLiteral("      %1%2, %3 (default %4)\n")
                .arg(left.leftJustified(18), QLatin1String(option.optionHelp), rangeText(option),
                     number(defaults.*option.member));
  }
  for (const FlagOption& flag : kFlagOptions)
    text += QStringLiteral("      %1%2\n").arg(QStringLiteral("--%1").arg(QLatin1String(flag.name)).leftJustified(18),
                                               QLatin1String(flag.meaning));
  text += QStringLiteral(
      "\n"
      "Other:\n"
      "  -j, --jobs N          use N cores (default and most: all of them)\n"
      "      --list-presets    show each preset's name and title and exit\n"
      "  -h, --help            show this help and exit\n"
      "      --version         show the version and exit\n"
      "\n"
      "Every output is written whole or not at all; an existing file is only ever replaced\n"
      "by a complete PNG.\n"
      "\n"
      "Exit status: 0 if every output was written, 1 if some input failed, 2 for a usage\n"
      "error.\n");
  return text;
}

}  // namespace vantorel
