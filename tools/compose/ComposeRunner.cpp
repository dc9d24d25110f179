#include "tools/compose/ComposeRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <variant>

#include "Shared/composition/ExportRendering.h"
#include "platform/AtomicWrite.h"
#include "platform/FileRead.h"
#include "platform/ImageDecoder.h"
#include "platform/Workers.h"

namespace vantorel {
namespace {

QString displayName(const QString& input) {
  return input == kStdStream ? QStringLiteral("standard input") : input;
}

std::variant<QImage, QString> readInput(const QString& input) {
  std::optional<QByteArray> bytes;
  if (input == kStdStream) {
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly)) bytes = in.readAll();
    if (!bytes || in.error() != QFileDevice::NoError) return QStringLiteral("cannot be read");
  } else {
    const QFileInfo info(input);
    if (!info.exists()) return QStringLiteral("not found");
    if (info.isDir()) return QStringLiteral("is a folder, not an image");
    bytes = readWholeFile(input);
    if (!bytes) return info.isReadable() ? QStringLiteral("cannot be read") : QStringLiteral("cannot be read: permission denied");
  }
  if (bytes->isEmpty()) return QStringLiteral("not an image: it is empty");
  std::optional<QImage> image = decodeImage(*bytes);
  if (!image || image->isNull()) return QStringLiteral("not an image, or in a format that cannot be decoded");
  return std::move(*image);
}

bool writeStandardOutput(const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

// writeFileAtomically only says whether it worked; name the likely reason from what is there.
QString writeFailure(const QString& output) {
  const QFileInfo target(output);
  const QFileInfo folder(target.absolutePath());
  if (target.isDir()) return QStringLiteral("it is a folder");
  if (!folder.exists()) return QStringLiteral("its folder does not exist");
  if (!folder.isDir()) return QStringLiteral("its folder is not a folder");
  if (!folder.isWritable() || (target.exists() && !target.isWritable())) return QStringLiteral("permission denied");
  return QStringLiteral("the file system refused it");
}

// Standard error is shared by every worker; one lock keeps each line whole and lets the
// progress line be wiped before a message and drawn again after it.
class Reporter {
 public:
  Reporter(size_t total, bool terminal) : total_(total), progress_(terminal && total > 1) {}

  void fail(const QString& message) {
    std::lock_guard lock(mutex_);
    ++failed_;
    ++done_;
    clearProgress();
    print(QStringLiteral("vantorel-compose: %1\n").arg(message));
    drawProgress();
  }

  void succeed() {
    std::lock_guard lock(mutex_);
    ++done_;
    drawProgress();
  }

  // Said like a failure, but it does not count as one.
  void skip(const QString& message) {
    std::lock_guard lock(mutex_);
    ++done_;
    ++skipped_;
    clearProgress();
    print(QStringLiteral("vantorel-compose: %1\n").arg(message));
    drawProgress();
  }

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
  static void print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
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

void runJob(const ComposeJob& job, const ComposeOptions& options, int renderThreads, Reporter& reporter,
            std::mutex& stdoutMutex) {
  const QString name = displayName(job.input);
  if (job.skip) return reporter.skip(QStringLiteral("%1: %2").arg(name, *job.skip));
  if (job.clash) return reporter.fail(QStringLiteral("%1: %2").arg(name, *job.clash));

  std::variant<QImage, QString> read = readInput(job.input);
  if (const QString* why = std::get_if<QString>(&read)) return reporter.fail(QStringLiteral("%1: %2").arg(name, *why));

  const std::optional<QByteArray> png =
      renderCanvasPng(std::get<QImage>(read), options.settings, QSizeF(options.canvas), options.scale, renderThreads);
  read = QString();  // the decoded screenshot is the largest buffer a worker holds; drop it early
  if (!png || png->isEmpty()) return reporter.fail(QStringLiteral("%1: the picture could not be composed").arg(name));

  if (job.output == kStdStream) {
    std::lock_guard lock(stdoutMutex);
    if (!writeStandardOutput(*png))
      return reporter.fail(QStringLiteral("%1: cannot write to standard output: %2")
                               .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
  } else if (!writeFileAtomically(job.output, *png)) {
    return reporter.fail(QStringLiteral("%1: cannot write '%2': %3").arg(name, job.output, writeFailure(job.output)));
  }
  reporter.succeed();
}

}  // namespace

int runComposeJobs(const ComposeOptions& options, const std::vector<ComposeJob>& jobs) {
  if (jobs.empty()) return 0;
  const int machine = std::max(1, QThread::idealThreadCount());
  const int cores = options.jobs > 0 ? options.jobs : machine;
  // Whole inputs in parallel scale better than threads inside one render, so each worker takes
  // one input at a time; cores left over when there are few inputs go to the renders. More
  // workers than the machine has cores only add memory (each holds a screenshot and a canvas).
  const int workers = std::clamp(int(jobs.size()), 1, std::min(cores, machine));
  const int renderThreads = std::clamp(cores / workers, 1, machine);

  Reporter reporter(jobs.size(), isatty(STDERR_FILENO) == 1);
  std::mutex stdoutMutex;
  reporter.start();
  // Short of threads, the workers there are (and this one) still finish every job.
  parallelFor(int(jobs.size()), workers,
              [&](int i) { runJob(jobs[size_t(i)], options, renderThreads, reporter, stdoutMutex); });
  reporter.finish();
  return reporter.failed() == 0 ? 0 : 1;
}

std::optional<QString> makeOutputFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return std::nullopt;
  if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) return std::nullopt;
  const int error = errno;
  if (error == EEXIST && QFileInfo(folder).isDir()) return std::nullopt;  // made meanwhile by another
  const QString why = error == EEXIST   ? QStringLiteral("a file of that name is in the way")
                      : error == ENOENT ? QStringLiteral("its parent folder does not exist")
                                        : QString::fromLocal8Bit(std::strerror(error));
  return QStringLiteral("cannot create the folder '%1': %2").arg(folder, why);
}

}  // namespace vantorel
