#include "tools/compose/ComposeRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <variant>

#include "composition/ExportRendering.h"
#include "system/AtomicWrite.h"
#include "system/DescriptorWrite.h"
#include "system/FilePath.h"
#include "system/FileRead.h"
#include "codecs/DecodePeak.h"
#include "codecs/ImageDecoder.h"
#include "system/MemoryBudget.h"
#include "system/StandardError.h"
#include "system/SystemError.h"
#include "system/Workers.h"

namespace vantorel {
namespace {

QString displayName(const QString& input) {
  return input == kStdStream ? QStringLiteral("standard input") : messagePath(input);
}

QString tooLargeMessage() {
  return QStringLiteral("too large: no picture this tool accepts needs more than %1 MiB")
      .arg(maxReadableFileBytes >> 20);
}

// The input's whole bytes, or why there are none.
std::variant<QByteArray, QString> readInput(const QString& input) {
  std::optional<QByteArray> bytes;
  if (input == kStdStream) {
    StreamRead read = readWholeStream(STDIN_FILENO);
    if (read.tooLarge) return tooLargeMessage();
    if (!read.bytes) return QStringLiteral("cannot be read");
    bytes = std::move(read.bytes);
  } else {
    const QByteArray native = nativePath(input);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
      return errno == EACCES ? QStringLiteral("cannot be read: permission denied") : QStringLiteral("not found");
    if (S_ISDIR(info.st_mode)) return QStringLiteral("is a folder, not an image");
    if (!S_ISREG(info.st_mode)) return QStringLiteral("is not a regular file");
    if (info.st_size > maxReadableFileBytes) return tooLargeMessage();
    bytes = readWholeFile(input);
    if (!bytes)
      return ::access(native.constData(), R_OK) == 0 ? QStringLiteral("cannot be read")
                                                     : QStringLiteral("cannot be read: permission denied");
  }
  if (bytes->isEmpty()) return QStringLiteral("not an image: it is empty");
  return std::move(*bytes);
}

// What a file will cost before it is read: its size, or a little for standard input, which
// grows its reservation once its bytes are in.
qint64 inputBytesBeforeReading(const QString& input) {
  struct stat info {};
  if (input == kStdStream || ::stat(nativePath(input).constData(), &info) != 0) return 1 << 20;
  return std::max<qint64>(info.st_size, 0);
}

// For a write the file system refused: name the likely reason from what is there.
QString writeFailure(const QString& output) {
  const QByteArray native = nativePath(output);
  const QByteArray folder = nativeFolderOf(native);
  struct stat info {};
  if (::stat(folder.constData(), &info) != 0) return QStringLiteral("its folder does not exist");
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("its folder is not a folder");
  const bool exists = ::access(native.constData(), F_OK) == 0;
  if (::access(folder.constData(), W_OK) != 0 || (exists && ::access(native.constData(), W_OK) != 0))
    return QStringLiteral("permission denied");
  return QStringLiteral("the file system refused it");
}

QString refusalMessage(WriteOutcome outcome, const QString& output) {
  switch (outcome) {
    case WriteOutcome::isFolder:
      return QStringLiteral("it is a folder");
    case WriteOutcome::notRegularFile:
      return QStringLiteral("it is not a regular file (a device, FIFO or socket), and is left alone");
    case WriteOutcome::unsafeLink:
      return QStringLiteral(
          "it is a link in a shared folder, owned by someone else; such links are not followed");
    case WriteOutcome::failed:
    case WriteOutcome::written:
      break;
  }
  return writeFailure(output);
}

// Standard error is shared by every worker; one lock keeps each line whole and lets the
// progress line be wiped before a message and drawn again after it.
class Reporter {
 public:
  Reporter(size_t total, bool terminal) : total_(total), progress_(terminal && total > 1) {}

  void fail(const QString& message) { tell(oneLine(message), failed_); }

  void succeed() {
    std::lock_guard lock(mutex_);
    ++done_;
    drawProgress();
  }

  // Said like a failure, but it does not count as one.
  void skip(const QString& message) { tell(message, skipped_); }

  void start() {
    std::lock_guard lock(mutex_);
    drawProgress();
  }

  void finish() {
    std::lock_guard lock(mutex_);
    if (!progress_) return;
    clearProgress();
    print(QStringLiteral("vantorel-compose: %1 of %2 written%3%4\n")
              .arg(done_ - failed_ - skipped_)
              .arg(total_)
              .arg(skipped_ ? QStringLiteral(", %1 skipped").arg(skipped_) : QString())
              .arg(failed_ ? QStringLiteral(", %1 failed").arg(failed_) : QString()));
  }

  size_t failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  static void print(const QString& text) { printText(composeMessageStream(), text); }
  // A job done with a message, counted in count as well.
  void tell(const QString& message, size_t& count) {
    std::lock_guard lock(mutex_);
    ++count;
    ++done_;
    clearProgress();
    print(QStringLiteral("vantorel-compose: %1\n").arg(message));
    drawProgress();
  }
  void clearProgress() {
    if (progress_) print(QStringLiteral("\r\033[K"));
  }
  void drawProgress() {
    if (!progress_) return;
    print(QStringLiteral("\r\033[Kcomposing %1/%2%3")
              .arg(done_)
              .arg(total_)
              .arg(failed_ ? QStringLiteral(" (%1 failed)").arg(failed_) : QString()));
  }

  mutable std::mutex mutex_;
  const size_t total_;
  const bool progress_;
  size_t done_ = 0;
  size_t failed_ = 0;
  size_t skipped_ = 0;
};

void runJob(const ComposeJob& job, const ComposeOptions& options, int renderThreads, qint64 renderBytes,
            MemoryBudget& budget, Reporter& reporter, std::mutex& stdoutMutex) {
  const QString name = displayName(job.input);
  if (job.skip) return reporter.skip(QStringLiteral("%1: %2").arg(name, *job.skip));
  if (job.clash) return reporter.fail(QStringLiteral("%1: %2").arg(name, *job.clash));

  // The bytes, then the decode and the render, are held against the memory budget: many large
  // inputs at once take turns instead of all growing together. The header tells what the decode
  // will need before any pixel is allocated.
  MemoryBudget::Reservation reservation = budget.reserve(inputBytesBeforeReading(job.input));
  std::variant<QByteArray, QString> read = readInput(job.input);
  if (const QString* why = std::get_if<QString>(&read)) return reporter.fail(QStringLiteral("%1: %2").arg(name, *why));
  const QByteArray& bytes = std::get<QByteArray>(read);
  reservation.resize(bytes.size() + decodePeakBytes(bytes).value_or(0) + renderBytes);
  // The command line draws each picture once, at a size known from its aspect ratio, so the
  // decoder may stop short of the full size where it can.
  const LargestDraw largestDraw = [&options](QSize full) {
    return screenshotPixelsInCanvas(full, options.settings, QSizeF(options.canvas), options.scale);
  };
  std::optional<QImage> image = decodeImage(bytes, largestDraw);
  read = QString();
  if (!image || image->isNull())
    return reporter.fail(QStringLiteral("%1: not an image, or in a format that cannot be decoded").arg(name));

  const std::optional<QByteArray> png =
      renderCanvasPng(*image, options.settings, QSizeF(options.canvas), options.scale, renderThreads);
  image.reset();  // the decoded screenshot is the largest buffer a worker holds; drop it early
  reservation.resize(0);
  if (!png || png->isEmpty()) return reporter.fail(QStringLiteral("%1: the picture could not be composed").arg(name));

  if (job.output == kStdStream) {
    std::lock_guard lock(stdoutMutex);
    if (!writeAllTo(STDOUT_FILENO, *png))
      return reporter.fail(QStringLiteral("%1: cannot write to standard output: %2")
                               .arg(name, systemErrorMessage(errno)));
  } else if (const WriteOutcome outcome = writeFileSafely(job.output, *png); outcome != WriteOutcome::written) {
    return reporter.fail(
        QStringLiteral("%1: cannot write %2: %3").arg(name, quotedPath(job.output), refusalMessage(outcome, job.output)));
  }
  reporter.succeed();
}

FILE* messageStream = nullptr;

// Which file a path names, links followed: its device and inode when it exists, and its folder's
// with its own name when it is still to be made. Two spellings of one file compare equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  QByteArray name;  // empty for an existing file
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path) {
  const QByteArray native = nativePath(path);
  struct stat info {};
  if (::stat(native.constData(), &info) == 0) return FileIdentity{info.st_dev, info.st_ino, {}};
  if (errno != ENOENT) return std::nullopt;
  if (::stat(nativeFolderOf(native).constData(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, native.mid(native.lastIndexOf('/') + 1)};
}

// The plan compares paths as spelled; a link or a second spelling of a folder gets past that.
// Here the same rules hold for the files themselves: no output replaces another job's input,
// and no two jobs write one file. Otherwise the result would depend on which job ran first.
std::vector<ComposeJob> withFileClashes(std::vector<ComposeJob> jobs) {
  std::vector<std::optional<FileIdentity>> inputs(jobs.size());
  // Only the inputs that will be read; a job left out or refused by the plan reads nothing.
  for (size_t i = 0; i < jobs.size(); ++i)
    if (jobs[i].input != kStdStream && !jobs[i].skip && !jobs[i].clash) inputs[i] = identityOf(jobs[i].input);
  std::vector<std::pair<FileIdentity, size_t>> outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    ComposeJob& job = jobs[i];
    if (job.clash || job.skip || job.output == kStdStream) continue;
    const std::optional<FileIdentity> output = identityOf(job.output);
    if (!output) continue;
    for (size_t j = 0; j < jobs.size() && !job.clash; ++j)
      if (j != i && inputs[j] == output)
        job.clash = QStringLiteral("skipped: its output %1 would replace the input %2")
                        .arg(quotedPath(job.output), quotedPath(jobs[j].input));
    for (const auto& [earlier, owner] : outputs)
      if (!job.clash && earlier == *output)
        job.clash = QStringLiteral("skipped: its output %1 is also the output of %2")
                        .arg(quotedPath(job.output), quotedPath(jobs[owner].input));
    if (!job.clash) outputs.emplace_back(*output, i);
  }
  return jobs;
}

}  // namespace

FILE* composeMessageStream() { return messageStream ? messageStream : stderr; }
void setComposeMessageStream(FILE* stream) { messageStream = stream; }

int runComposeJobs(const ComposeOptions& options, const std::vector<ComposeJob>& plannedJobs) {
  if (plannedJobs.empty()) return 0;
  const std::vector<ComposeJob> jobs = withFileClashes(plannedJobs);
  const int machine = std::max(1, QThread::idealThreadCount());
  const int cores = options.jobs > 0 ? options.jobs : machine;
  // Whole inputs in parallel scale better than threads inside one render, so each worker takes
  // one input at a time; cores left over when there are few inputs go to the renders. More
  // workers than the machine has cores only add memory (each holds a screenshot and a canvas).
  int workers = std::clamp(int(jobs.size()), 1, std::min(cores, machine));
  // A worker's canvas costs about six bytes a pixel at its peak (the picture, its PNG and the
  // renderer's layers): 1.6 GB at 16384 × 16384. Large --size and --scale runs get fewer workers,
  // so that their canvases together stay within half of the machine's memory.
  const qint64 canvasBytes =
      6 * qint64(options.canvas.width()) * options.scale * options.canvas.height() * options.scale;
  const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGE_SIZE);
  if (memory > 0 && canvasBytes > 0) workers = int(std::clamp<qint64>(memory / 2 / canvasBytes, 1, workers));
  const int renderThreads = std::clamp(cores / workers, 1, machine);

  // The canvas and the few canvas-sized layers a render keeps at once, with room to spare.
  const QSizeF canvas = QSizeF(options.canvas) * options.scale;
  const qint64 renderBytes = qint64(canvas.width() * canvas.height()) * 4 * 8;
  MemoryBudget budget(machineMemoryBudget());
  Reporter reporter(jobs.size(), isatty(fileno(composeMessageStream())) == 1);
  std::mutex stdoutMutex;
  reporter.start();
  // Short of threads, the workers there are (and this one) still finish every job.
  parallelFor(int(jobs.size()), workers,
              [&](int i) { runJob(jobs[size_t(i)], options, renderThreads, renderBytes, budget, reporter, stdoutMutex); });
  reporter.finish();
  return reporter.failed() == 0 ? 0 : 1;
}

std::optional<QString> makeOutputFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return std::nullopt;
  if (::mkdir(nativePath(folder).constData(), 0777) == 0) return std::nullopt;
  const int error = errno;
  if (error == EEXIST && QFileInfo(folder).isDir()) return std::nullopt;  // made meanwhile by another
  const QString why = error == EEXIST   ? QStringLiteral("a file of that name is in the way")
                      : error == ENOENT ? QStringLiteral("its parent folder does not exist")
                                        : systemErrorMessage(error);
  return QStringLiteral("cannot create the folder %1: %2").arg(quotedPath(folder), why);
}

}  // namespace vantorel
