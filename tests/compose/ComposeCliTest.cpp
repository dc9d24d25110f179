// vantorel-compose: the argument and planning rules in process, and the real executable run on
// real files for what a user sees: exit status, messages, files and pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "composition/ExportRendering.h"
#include "composition/ScreenshotCanvas.h"
#include "codecs/ImageDecoder.h"
#include "tests/support/FileBytes.h"
#include "tools/compose/ComposePlan.h"

namespace vantorel {
namespace {

// The build directory is compiled in as a macro and joined to the literal, so these tests run the
// executable from the build tree, not one found on the PATH, and it has to be built before they
// run.
const QString kComposer = QStringLiteral(VANTOREL_BINARY_DIR "/tools/compose/vantorel-compose");

struct CliRun {
  // Stays -1 when the process never started, ran out of time or crashed. The tool's own statuses
  // checked here are 0, 1 and 2, so such a run fails the exit status check instead of passing for
  // a result.
  int exitCode = -1;
  QByteArray out;
  QString err;
};

// Runs the tool to its end and collects both of its streams, feeding input to its standard input.
// A failure to start, a timeout or a crash gives a default CliRun, without whatever output had
// been collected.
CliRun compose(const QStringList& arguments, const QString& workingDir = {}, const QByteArray& input = {}) {
  QProcess process;
  // With no folder given, the child inherits the test's own working directory, so a test that
  // passes relative file names must pass the folder too.
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(kComposer, arguments);
  if (!process.waitForStarted(10000)) return {};
  process.write(input);
  // Closing the channel once the input is written gives the child its end of file. Without it, a
  // run reading '-' would wait for more input until the timeout below.
  process.closeWriteChannel();
  // QProcess moves the pipes' data while it waits, so a PNG larger than a pipe's buffer cannot
  // stall the child. The exit code means something only after a normal exit, hence the second
  // check.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// Something with edges and colour in every region, so layout or colour slips show in the pixels.
QImage screenshot(int width, int height) {
  // The new image holds undefined pixels until the opaque gradient has covered the whole of it, so
  // that fill must come first. The blocks scale with the size: at 320x200 the red one starts at
  // (40, 33) and is 106x100, the white one starts at (160, 100) and is 106x66.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor(30, 120, 220));
  gradient.setColorAt(1, QColor(240, 200, 60));
  painter.fillRect(image.rect(), gradient);
  painter.fillRect(QRect(width / 8, height / 6, width / 3, height / 2), QColor(200, 30, 60));
  painter.fillRect(QRect(width / 2, height / 2, width / 3, height / 3), Qt::white);
  return image;
}

// The app's export of the same picture, byte for byte: neither the renderer nor the encoder
// splits its work by thread count, so a batch with any -j writes exactly what Export writes.
void expectSameAsAppExport(const QByteArray& cliPng, const QImage& source, const CaptureSettings& settings) {
  // Decoding first makes a wrong size show as such, before the byte comparison, which can only say
  // yes or no. The size is the default canvas at scale 1, so this helper fits only runs without
  // --size or --scale.
  const std::optional<QImage> cli = decodeImage(cliPng);
  ASSERT_TRUE(cli.has_value());
  EXPECT_EQ(cli->size(), QSize(2400, 1488));
  const std::optional<QByteArray> appPng = renderExportPng(source, settings);
  ASSERT_TRUE(appPng.has_value());
  EXPECT_TRUE(cliPng == *appPng);
}

// Parses in process, with no files behind the names: a.png need not exist, because the parser is
// only asked what the words mean.
TEST(ComposeCliArguments, ReadEverySpellingIntoSettings) {
  const CaptureSettings all{.background = background(CanvasPreset::ocean),
                      .padding = 24,
                      .cornerRadius = 60,
                      .shadowRadius = 0,
                      .rotation = -7.5,
                      .showBorder = false,
                      .showTopBar = false,
                      .glassHighlight = false};
  // lastWins is what a repeated option must give: its row passes --padding 30 and then 220, and
  // expects 220. Fields not named here keep their defaults, so a row also fails if an option
  // changes a setting it should not.
  const CaptureSettings defaults, lastWins{.padding = 220, .rotation = 8};
  struct Row {
    QStringList arguments;
    // A reference to one of the three settings above, which therefore have to be declared before
    // the rows and outlive them.
    const CaptureSettings& settings;
    QStringList inputs;
    // Empty means no -o was given, which is different from "-", the name for standard output.
    std::optional<QString> output;
  };
  // The rows cover a value in the next word, after '=' or joined to -o; presets in any case;
  // options after inputs; and "-7.5", which is a value despite its dash. After "--", words such as
  // "--no-border" and "-o" are inputs.
  const Row rows[] = {
      {{"shot.png"}, defaults, {"shot.png"}, std::nullopt},
      {{"--preset", "Ocean", "--padding", "24", "--corners", "60", "--shadow", "0", "--tilt", "-7.5", "--no-border",
        "--no-title-bar", "--no-light-bloom", "a.png", "b.png"},
       all, {"a.png", "b.png"}, std::nullopt},
      {{"--preset=OCEAN", "--padding=24.0", "a.png", "--corners=60", "--shadow=0", "--tilt=-7.5", "--no-border",
        "--no-title-bar", "--no-light-bloom", "-oout"},
       all, {"a.png"}, "out"},
      {{"--padding", "30", "--padding", "220", "--tilt", "8", "-", "-o", "-"},
       lastWins, {"-"}, "-"},
      {{"--output", "x.png", "--", "--no-border", "-o"}, defaults, {"--no-border", "-o"}, "x.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.join(' ').toStdString());
    const ParsedCommandLine parsed = parseComposeArguments(row.arguments);
    // get_if gives null when the parser returned something other than options, and the assertion
    // then ends the test before the pointer is used.
    const auto* options = std::get_if<ComposeOptions>(&parsed);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->settings, row.settings);
    EXPECT_EQ(options->inputs, row.inputs);
    EXPECT_EQ(options->output, row.output);
  }
  // A request for help wins even when an input comes before it. Throughout this test, std::get
  // throws on the wrong alternative, which GoogleTest reports as a failure.
  EXPECT_EQ(std::get<ComposeRequest>(parseComposeArguments({"a.png", "-h"})), ComposeRequest::help);
  EXPECT_EQ(std::get<ComposeRequest>(parseComposeArguments({"--version"})), ComposeRequest::version);
  EXPECT_EQ(std::get<ComposeOptions>(parseComposeArguments({"-j", "3", "a"})).jobs, 3);
  EXPECT_EQ(std::get<ComposeRequest>(parseComposeArguments({"--list-presets"})), ComposeRequest::listPresets);

  const ComposeOptions defaultCanvas = std::get<ComposeOptions>(parseComposeArguments({"a.png"}));
  EXPECT_EQ(defaultCanvas.canvas, QSize(2400, 1488));
  EXPECT_EQ(defaultCanvas.scale, 1);
  EXPECT_FALSE(defaultCanvas.watch);
  struct Canvas {
    QStringList arguments;
    QSize canvas;
    int scale;
  };
  // The sizes reach both ends of the range, 200 and 8192, and are written with 'x', 'X' and the
  // multiplication sign. The 200-point canvas also sets --padding=24, since the default of 96 on
  // either side would leave only 8 points of its width.
  const Canvas canvases[] = {
      {{"--size", "1080x1080", "--scale", "2", "a"}, {1080, 1080}, 2},
      {{"--size=200X8192", "a", "--scale=4", "--padding=24"}, {200, 8192}, 4},
      {{"--size", "1920\u00D71080", "a"}, {1920, 1080}, 1},
      {{"--size", "8192x8192", "--scale", "2", "a"}, {8192, 8192}, 2},  // 16384 × 16384 pixels: the most
  };
  for (const Canvas& row : canvases) {
    SCOPED_TRACE(row.arguments.join(' ').toStdString());
    const ComposeOptions options = std::get<ComposeOptions>(parseComposeArguments(row.arguments));
    EXPECT_EQ(options.canvas, row.canvas);
    EXPECT_EQ(options.scale, row.scale);
  }

  // A folder given to --watch, in either spelling, joins the ordinary inputs in the order written;
  // watch itself is only a flag.
  const ComposeOptions watch = std::get<ComposeOptions>(parseComposeArguments({"--watch", "shots", "--watch=more", "-o", "out"}));
  EXPECT_TRUE(watch.watch);
  EXPECT_EQ(watch.inputs, QStringList({"shots", "more"}));
}

TEST(ComposeCliPlan, NamesOutputsAndRefusesAmbiguousOnes) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  // The planner asks this function what is a folder, so only the temporary directory counts as
  // one, and names such as "shots/a.png" need no files behind them.
  const auto isFolder = [&](const QString& path) { return path == folder; };

  // No folder listing is passed, so no input can be recognised as an earlier picture. That is why
  // "b-vantorel.png" further down stays an ordinary input and can clash.
  auto plan = [&](QStringList inputs, std::optional<QString> output, bool terminal = false) {
    return planComposeJobs(ComposeOptions{.settings = {}, .inputs = inputs, .output = output}, {isFolder, terminal});
  };
  // For plans expected to succeed: a UsageError makes std::get throw. The clash text is read only
  // when the expectation fails, which is just when there is one.
  auto outputs = [&](QStringList inputs, std::optional<QString> output, bool terminal = false) {
    QStringList names;
    const auto planned = plan(inputs, output, terminal);
    for (const ComposeJob& job : std::get<std::vector<ComposeJob>>(planned)) {
      EXPECT_FALSE(job.clash.has_value()) << job.clash->toStdString();
      names << job.output;
    }
    return names;
  };

  // Only the last suffix is dropped, so "a.b.png" gives "a.b-vantorel.png", and without -o the
  // picture goes beside its input.
  EXPECT_EQ(outputs({"shots/a.b.png", "c.jpg", "noext"}, std::nullopt),
            QStringList({"shots/a.b-vantorel.png", "c-vantorel.png", "noext-vantorel.png"}));
  // With a folder as output the input's own directory is dropped, so shots/a.png lands directly in
  // the folder, and standard input, having no name, becomes "stdin".
  EXPECT_EQ(outputs({"shots/a.png", "-"}, folder), QStringList({folder + "/a-vantorel.png", folder + "/stdin-vantorel.png"}));
  // The terminal flag is set here to show that it matters only when the picture would go to
  // standard output.
  EXPECT_EQ(outputs({"a.png"}, "picture.png", true), QStringList({"picture.png"}));
  EXPECT_EQ(outputs({"-"}, std::nullopt), QStringList({"-"}));
  // A trailing slash names a folder, which need not exist yet: the caller makes it.
  EXPECT_EQ(outputs({"a.png", "b.png"}, "new/"), QStringList({"new/a-vantorel.png", "new/b-vantorel.png"}));
  EXPECT_EQ(outputs({"a.png"}, "new/"), QStringList({"new/a-vantorel.png"}));

  struct Refused {
    QStringList inputs;
    std::optional<QString> output;
    bool terminal;
    const char* message;
  };
  // Refusals of the whole command, which give a UsageError and no jobs at all, unlike a clash
  // below, which holds back one job. The last two rows reach the terminal by different ways: by
  // default for '-', and by an explicit "-o -".
  const Refused refused[] = {
      {{}, std::nullopt, false, "no input"},
      {{"-", "a.png", "-"}, folder, false, "standard input ('-') can be read only once"},
      {{"a.png", "b.png"}, "out.png", false, "must name a folder, and 'out.png' is not one (end it with '/' to create it)"},
      {{"a.png", "b.png"}, "-", false, "-o - takes one input"},
      {{"-"}, std::nullopt, true, "will not write a PNG to a terminal"},
      {{"a.png"}, "-", true, "will not write a PNG to a terminal"},
  };
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.inputs.join(' ').toStdString());
    const auto planned = plan(row.inputs, row.output, row.terminal);
    ASSERT_TRUE(std::holds_alternative<UsageError>(planned));
    EXPECT_TRUE(std::get<UsageError>(planned).message.contains(QLatin1String(row.message)))
        << std::get<UsageError>(planned).message.toStdString();
  }

  // Two inputs meeting in one output, and one output landing on another input: the later job
  // is held back, naming the one it would have destroyed; the first still runs.
  const auto clashes = std::get<std::vector<ComposeJob>>(plan({"a.png", "x/../a.jpg", "b.png", "b-vantorel.png"}, {}));
  // A job held back stays in the list with its reason, so four inputs give four jobs. "x/../a.jpg"
  // comes down to a.jpg, whose output a-vantorel.png the first job already has; b.png would write
  // b-vantorel.png, which is itself the fourth input.
  ASSERT_EQ(clashes.size(), 4u);
  EXPECT_FALSE(clashes[0].clash);
  ASSERT_TRUE(clashes[1].clash);
  EXPECT_TRUE(clashes[1].clash->contains("also the output of 'a.png'"));
  ASSERT_TRUE(clashes[2].clash);
  EXPECT_TRUE(clashes[2].clash->contains("would replace the input 'b-vantorel.png'"));
  EXPECT_FALSE(clashes[3].clash);

  // Run again over the same glob: an earlier picture beside its screenshot is left out (which
  // also frees its name for the new picture), a look-alike with no screenshot beside it is not,
  // and a picture named alone is composed whatever its name.
  const QHash<QString, QStringList> entries = {
      {"", {"b.png", "b-vantorel.png", "orphan-vantorel.png", "c.d.jpeg", "c.d-vantorel.png"}},
      {"shots/", {"e.heic", "e-vantorel.png"}},
  };
  // Plans with the listing above in place of the disk. Its keys are the folder part of an input
  // with the slash kept, empty for the current folder, and an unknown folder lists as empty.
  auto rerun = [&](QStringList inputs) {
    const ComposeEnvironment environment{isFolder, false, [&](const QString& folder) { return entries.value(folder); }};
    ComposeOptions options;
    options.inputs = inputs;
    return std::get<std::vector<ComposeJob>>(planComposeJobs(options, environment));
  };
  const auto again = rerun({"b-vantorel.png", "b.png", "orphan-vantorel.png", "c.d-vantorel.png", "c.d.jpeg",
                            "shots/e-vantorel.png"});
  // One entry for each input of the run above, in the same order; nullopt marks those that must be
  // composed.
  const std::optional<QString> expectedSkips[] = {"skipped: it is this tool's picture of 'b.png' beside it", std::nullopt,
                                                  std::nullopt, "skipped: it is this tool's picture of 'c.d.jpeg' beside it",
                                                  std::nullopt, "skipped: it is this tool's picture of 'shots/e.heic' beside it"};
  ASSERT_EQ(again.size(), std::size(expectedSkips));
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].skip, expectedSkips[i]) << again[i].input.toStdString();
    EXPECT_FALSE(again[i].clash) << again[i].input.toStdString();
  }
  // The skipped b-vantorel.png comes first among the inputs, yet it neither takes this name nor
  // counts as an input that would be replaced.
  EXPECT_EQ(again[1].output, "b-vantorel.png");
  // b.png is still in the listing, so it is being the only input that lets this one through, not a
  // missing neighbour.
  EXPECT_FALSE(rerun({"b-vantorel.png"})[0].skip);
}

// Compares the real executable with renderExportPng called in this process, first writing files
// into a folder and then through pipes.
TEST(ComposeCli, BatchAndStandardStreamsMatchTheAppsExport) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage wide = screenshot(320, 200), tall = screenshot(150, 400);
  ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
  ASSERT_TRUE(tall.save(dir.filePath("tall.png")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("out"));

  // Several inputs: composed in parallel, one per worker, each with fewer threads than the app's
  // export uses.
  const QString jobs = QString::number(2 * std::max(1, QThread::idealThreadCount()));
  const CliRun batch = compose({"--preset", "ocean", "--padding", "40", "--corners", "10", "--shadow", "0", "--tilt",
                                "3.5", "--no-title-bar", "-j", jobs, "wide.png", "tall.png", "-o", "out"},
                               dir.path());
  EXPECT_EQ(batch.exitCode, 0) << batch.err.toStdString();
  EXPECT_TRUE(batch.out.isEmpty());
  EXPECT_TRUE(batch.err.isEmpty()) << batch.err.toStdString();
  // Has to mirror the options of the command above one for one; options the command leaves out are
  // left at their defaults here too.
  const CaptureSettings batchSettings{.background = background(CanvasPreset::ocean),
                                      .padding = 40,
                                      .cornerRadius = 10,
                                      .shadowRadius = 0,
                                      .rotation = 3.5,
                                      .showTopBar = false};
  expectSameAsAppExport(fileBytes(dir.filePath("out/wide-vantorel.png")), wide, batchSettings);
  expectSameAsAppExport(fileBytes(dir.filePath("out/tall-vantorel.png")), tall, batchSettings);

  // Standard input to standard output, which is a pipe here, so no -o is needed.
  const CliRun piped = compose({"--preset", "graphite", "--tilt=-8", "--no-border", "--no-light-bloom", "-"}, dir.path(),
                            fileBytes(dir.filePath("wide.png")));
  EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  expectSameAsAppExport(piped.out, wide,
                        {.background = background(CanvasPreset::graphite), .rotation = -8, .showBorder = false,
                         .glassHighlight = false});
  // The listing does not go into subfolders, so the two files are wide.png and tall.png; the
  // batch's pictures are in out/.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "nothing but standard output was written";
}

TEST(ComposeCli, OtherCanvasSizesAndScales) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage wide = screenshot(320, 200);
  ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
  const CliRun run = compose({"--size", "1080x1080", "--scale", "2", "--tilt", "2", "wide.png", "-o", "square.png"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::optional<QImage> cli = decodeImage(fileBytes(dir.filePath("square.png")));
  ASSERT_TRUE(cli.has_value());
  // The size is given in points and multiplied by the scale: 1080 x 2 = 2160 pixels a side.
  ASSERT_EQ(cli->size(), QSize(2160, 2160));
  const CaptureSettings tilted{.rotation = 2};
  const std::optional<QImage> app = decodeImage(*renderCanvasPng(wide, tilted, QSizeF(1080, 1080), 2));
  ASSERT_TRUE(app.has_value());
  EXPECT_TRUE(*cli == *app);
  for (QPoint corner : {QPoint(0, 0), QPoint(2159, 0), QPoint(0, 2159), QPoint(2159, 2159)})
    EXPECT_EQ(qAlpha(cli->pixel(corner)), 0);

  // Twice the pixels of the same picture: averaged back down, it is the picture at one pixel per
  // point, so nothing (a blur, an offset, a line) was measured in pixels instead of points.
  const QImage one = ScreenshotCanvas(wide, tilted).render({1080, 1080}, 1).convertToFormat(QImage::Format_ARGB32);
  const QImage two = app->convertToFormat(QImage::Format_ARGB32);
  // Sums the differences over every pixel and all four channels. The bound below is on their mean,
  // in levels of 255: on 1080x1080 pixels the total must stay under 2332800.
  double total = 0;
  for (int y = 0; y < one.height(); ++y) {
    for (int x = 0; x < one.width(); ++x) {
      const QRgb a = one.pixel(x, y);
      int sum[4] = {};
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          // Point pixel (x, y) covers the 2x2 block starting at (2x, 2y): (3, 5) is compared with
          // columns 6 and 7 of rows 10 and 11.
          const QRgb b = two.pixel(2 * x + dx, 2 * y + dy);
          sum[0] += qRed(b), sum[1] += qGreen(b), sum[2] += qBlue(b), sum[3] += qAlpha(b);
        }
      }
      const int channels[4] = {qRed(a), qGreen(a), qBlue(a), qAlpha(a)};
      for (int c = 0; c < 4; ++c) {
        // Adding 2 before dividing by 4 rounds the mean to the nearest level, halves upwards: 10,
        // 10, 11 and 11 sum to 42, and 44 / 4 gives 11. Plain division would round down and add a
        // steady difference of its own.
        total += std::abs(channels[c] - (sum[c] + 2) / 4);
      }
    }
  }
  // Edges and the screenshot's own detail differ a little at the finer grid; layers do not.
  EXPECT_LT(total / (4.0 * one.width() * one.height()), 0.5);
}

TEST(ComposeCli, RunAgainSkipsItsOwnPicturesAndMakesTheOutputFolder) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir root(dir.path());
  ASSERT_TRUE(screenshot(64, 40).save(root.filePath("shot.png")));
  ASSERT_EQ(compose({"shot.png"}, dir.path()).exitCode, 0);
  // Kept to compare with the picture that the second run writes under the same name.
  const QByteArray first = fileBytes(root.filePath("shot-vantorel.png"));
  ASSERT_FALSE(first.isEmpty());

  // The same command over both files, as a glob gives them: the old picture is skipped with one
  // line and replaced by the new one; nothing frames a frame.
  const CliRun again = compose({"--preset", "mint", "shot-vantorel.png", "shot.png"}, dir.path());
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.err, "vantorel-compose: shot-vantorel.png: skipped: it is this tool's picture of 'shot.png' beside it\n");
  // The second run uses another preset because the same settings would write the same bytes again,
  // and a replaced file could not be told from one left alone.
  EXPECT_NE(fileBytes(root.filePath("shot-vantorel.png")), first);
  EXPECT_FALSE(root.exists("shot-vantorel-vantorel.png"));
  // Named alone, it is composed like any picture.
  EXPECT_EQ(compose({"shot-vantorel.png"}, dir.path()).exitCode, 0);
  EXPECT_TRUE(root.exists("shot-vantorel-vantorel.png"));

  // -o FOLDER/ is made when missing, one level only.
  const CliRun made = compose({"shot.png", "-o", "framed/"}, dir.path());
  EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
  EXPECT_TRUE(root.exists("framed/shot-vantorel.png"));
  const CliRun deep = compose({"shot.png", "-o", "no/such/"}, dir.path());
  // A folder that cannot be made is a failure of the run, status 1; mistakes in the command line
  // itself give 2, as the next test checks.
  EXPECT_EQ(deep.exitCode, 1);
  EXPECT_EQ(deep.err, "vantorel-compose: cannot create the folder 'no/such/': its parent folder does not exist\n");
  EXPECT_FALSE(root.exists("no"));
}

// Each row runs the real executable in a folder holding only a.png, so "out" and "nowhere" do not
// exist there.
TEST(ComposeCli, UsageErrorsExitTwoAndWriteNothing) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(screenshot(64, 40).save(dir.filePath("a.png")));
  struct Row {
    QStringList arguments;
    const char* message;
  };
  // Each message is matched as the start of the error, so some rows give only its first words. For
  // the pixel limit, 8192 x 3 = 24576 and 4200 x 3 = 12600 make 309657600 pixels, above 268435456.
  // For the padding, 96 above and below takes 192 points, leaving 8 of 200 or 58 of 250.
  const Row rows[] = {
      {{"--frobnicate", "a.png"}, "unknown option '--frobnicate'"},
      {{"-x", "a.png"}, "unknown option '-x'"},
      {{"--padding", "221", "a.png"}, "--padding must be a number from 24 to 220 in steps of 1, not '221'"},
      {{"--corners=-1", "a.png"}, "--corners must be a number from 0 to 60 in steps of 1, not '-1'"},
      {{"--shadow", "12.5", "a.png"}, "--shadow must be a number from 0 to 70 in steps of 1, not '12.5'"},
      {{"--tilt", "0.25", "a.png"}, "--tilt must be a number from -8 to 8 in steps of 0.5, not '0.25'"},
      {{"--tilt", "nan", "a.png"}, "--tilt must be a number"},
      {{"--padding", "lots", "a.png"}, "--padding must be a number"},
      {{"--preset", "teal", "a.png"}, "unknown preset 'teal'; valid presets: aurora, sunset, mint, graphite, paper, ocean"},
      {{"--size", "100x100", "a.png"}, "--size must be WIDTHxHEIGHT in points, each a whole number from 200 to 8192, not '100x100'"},
      {{"--size=1080", "a.png"}, "--size must be WIDTHxHEIGHT"},
      {{"--size", "1080x8193", "a.png"}, "--size must be WIDTHxHEIGHT"},
      {{"--scale", "5", "a.png"}, "--scale must be a whole number from 1 to 4, not '5'"},
      {{"--scale", "1.5", "a.png"}, "--scale must be a whole number from 1 to 4, not '1.5'"},
      {{"--size", "8192x4200", "--scale", "3", "a.png"},
       "--size 8192x4200 at --scale 3 would be 24576 x 12600 pixels; a picture can have at most 268435456 pixels"},
      {{"--size", "200x200", "a.png"},
       "--padding 96 leaves no room for the screenshot on a 200x200 canvas with the title bar; at most 32 fits"},
      {{"--size", "1080x250", "--no-title-bar", "a.png"},
       "--padding 96 leaves no room for the screenshot on a 1080x250 canvas; at most 78 fits"},
      {{"--watch"}, "--watch needs -o FOLDER"},
      {{"--watch", "-o", "-"}, "--watch writes files: -o must name a folder, not '-'"},
      {{"--watch", "-o", "a.png"}, "-o 'a.png' is not a folder"},
      {{"--watch", "nowhere", "-o", "out"}, "no such folder 'nowhere'"},
      {{"--watch", "a.png", "-o", "out"}, "'a.png' is not a folder; --watch takes folders"},
      {{"a.png", "--padding"}, "option '--padding' needs a value"},
      {{"--no-border=yes", "a.png"}, "option '--no-border' takes no value"},
      {{"-j", "0", "a.png"}, "-j must be a whole number of at least 1"},
      {{}, "no input given"},
      {{"a.png", "a.png", "-o", "single.png"}, "with several inputs, -o must name a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.join(' ').toStdString());
    const CliRun run = compose(row.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("vantorel-compose: ") + QLatin1String(row.message))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--help"));
  }
  // Checked once after all the rows: a file written by any of them would show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.png"}));

  const CliRun help = compose({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: vantorel-compose"));
  EXPECT_TRUE(help.out.contains("--tilt N") && help.out.contains("-8 to 8 in steps of 0.5"));
  const CliRun presets = compose({"--list-presets"});
  EXPECT_EQ(presets.exitCode, 0);
  // Six presets, each line ending in a newline, split into seven parts, the last of them empty.
  EXPECT_EQ(presets.out.split('\n').size(), 7);
  EXPECT_TRUE(presets.out.startsWith("aurora    Aurora\n") && presets.out.contains("\nocean     Ocean\n")) << presets.out.toStdString();
  const CliRun version = compose({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(QRegularExpression("^vantorel-compose \\d+\\.\\d+\\.\\d+\n$").match(QString::fromUtf8(version.out)).hasMatch())
      << version.out.toStdString();
}

// Composing again over an earlier picture that was made private keeps it private.
TEST(ComposeCli, ReplacingAnOutputKeepsItsPermissions) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The input's path is absolute, so the run needs no working folder, and the output is expected
  // beside the input, where the earlier file already lies.
  const QString input = dir.filePath("shot.png"), output = dir.filePath("shot-vantorel.png");
  ASSERT_TRUE(screenshot(64, 40).save(input));
  ASSERT_TRUE(writeBytes(output, "earlier output"));
  ASSERT_EQ(::chmod(QFile::encodeName(output).constData(), 0600), 0);

  const CliRun run = compose({input});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Shows that the earlier bytes really were replaced; otherwise the permissions checked next
  // could simply be those of a file never touched.
  EXPECT_EQ(decodeImage(fileBytes(output))->size(), QSize(2400, 1488));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the set-id and sticky
  // bits, so the mode must be exactly 0600.
  EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
}

TEST(ComposeCli, BadInputsAreNamedTheRestStillRunAndOldFilesSurvive) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir root(dir.path());
  ASSERT_TRUE(screenshot(64, 40).save(root.filePath("good.png")));
  ASSERT_TRUE(writeBytes(root.filePath("notes.png"), "just some words, not a picture"));
  ASSERT_TRUE(writeBytes(root.filePath("empty.png"), {}));
  ASSERT_TRUE(root.mkdir("folder.png"));
  // Failed inputs must leave an earlier output exactly as it was.
  ASSERT_TRUE(writeBytes(root.filePath("notes-vantorel.png"), "earlier output"));

  // good.png is listed twice on purpose: the first is composed and the second is held back,
  // because both would write good-vantorel.png.
  QStringList inputs = {"good.png", "missing.png", "notes.png", "empty.png", "folder.png", "good.png"};
  QStringList expected = {"missing.png: not found", "notes.png: not an image", "empty.png: not an image",
                          "folder.png: is a folder", "good.png: skipped: its output 'good-vantorel.png' is also the output of 'good.png'"};
  // The superuser reads anything, so a locked file only fails for others.
  if (geteuid() != 0) {
    ASSERT_TRUE(screenshot(8, 8).save(root.filePath("locked.png")));
    // Leaves the owner write permission only, so the file exists but cannot be opened for reading,
    // which must be reported differently from a missing one.
    ASSERT_TRUE(QFile::setPermissions(root.filePath("locked.png"), QFileDevice::WriteOwner));
    inputs << "locked.png";
    expected << "locked.png: cannot be read";
  }

  const CliRun run = compose(inputs, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
  // One line for each input that failed and none for the one that worked. The messages are then
  // looked for anywhere in the text, so their order is not tested.
  EXPECT_EQ(lines.size(), expected.size()) << run.err.toStdString();
  for (const QString& message : expected)
    EXPECT_TRUE(run.err.contains(QStringLiteral("vantorel-compose: ") + message)) << message.toStdString();

  EXPECT_EQ(decodeImage(fileBytes(root.filePath("good-vantorel.png")))->size(), QSize(2400, 1488));
  // notes.png failed to decode, so the file already under its output name must still hold its old
  // bytes.
  EXPECT_EQ(fileBytes(root.filePath("notes-vantorel.png")), "earlier output");
  for (const char* never : {"missing-vantorel.png", "empty-vantorel.png", "folder-vantorel.png"})
    EXPECT_FALSE(root.exists(never)) << never;

  // Standard input that is not a picture, and an output that cannot be written.
  const CliRun garbage = compose({"-"}, dir.path(), "\x89PNG but not really");
  EXPECT_EQ(garbage.exitCode, 1);
  EXPECT_TRUE(garbage.out.isEmpty());
  EXPECT_TRUE(garbage.err.startsWith("vantorel-compose: standard input: not an image")) << garbage.err.toStdString();
  // The output does not end in '/', so it names a file and its missing folder is not created,
  // unlike "framed/" in the earlier test.
  const CliRun unwritable = compose({"good.png", "-o", "nowhere/x.png"}, dir.path());
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.err.contains("good.png: cannot write 'nowhere/x.png': its folder does not exist"))
      << unwritable.err.toStdString();
}

}  // namespace
}  // namespace vantorel
