// vantorel-compose: the app's export from the command line, one PNG per screenshot.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "system/DirectoryListing.h"
#include "system/FilePath.h"
#include "system/StandardError.h"
#include "tools/compose/ComposePlan.h"
#include "tools/compose/ComposeRunner.h"
#include "tools/compose/ComposeWatch.h"

// The leak checker runs at a normal exit only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_LEAK_CHECKED 1
#endif

namespace {

using vantorel::printText;

// Qt's own warnings (runtime folders, colour profiles in odd inputs) are noise to a user of a
// command-line tool, whose every message here is ours; only Qt's serious errors get through.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    printText(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(message)));
}

// A run whose pictures are decoded, drawn and encoded on one thread (one input, or one core)
// touches some 100 MB of fresh memory and then ends. Left to the allocator's defaults, every
// buffer above 128 KiB is mapped on its own, faulted in 4 KiB at a time, zeroed by the kernel
// and unmapped when freed, so the next one of the same size starts over: page faults were a
// fifth of a whole run. Here those buffers come from the main heap instead, which keeps what is
// freed for the next buffer, is grown once to about the run's peak and is backed by huge pages
// where the kernel allows. Untouched parts of it cost address space only.
void keepLargeBuffersOnOneHugePageHeap(size_t expectedPeakBytes) {
  constexpr size_t block = size_t(24) << 20;  // below the largest mapping threshold glibc accepts
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1) return;
  mallopt(M_TOP_PAD, 16 << 20);
  const auto start = reinterpret_cast<uintptr_t>(::sbrk(0));
  std::vector<void*> blocks;
  for (size_t grown = 0; grown < expectedPeakBytes; grown += block) {
    void* memory = std::malloc(block);
    if (!memory) break;
    blocks.push_back(memory);
  }
  const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  for (void* memory : blocks) std::free(memory);
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t hugePage = uintptr_t(2) << 20;
  const uintptr_t from = (start + hugePage - 1) & ~(hugePage - 1), to = end & ~(hugePage - 1);
  // Advice only: without transparent huge pages the heap is simply made of small pages.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

int usageError(const QString& message) {
  printText(vantorel::composeMessageStream(),
          QStringLiteral("vantorel-compose: %1\nTry 'vantorel-compose --help' for more information.\n")
              .arg(vantorel::oneLine(message)));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The raw arguments are ours alone: QGuiApplication would take "-platform" and friends out of
  // argv, and those could be file names here.
  QStringList arguments;
  // File names are bytes; pathFromNative keeps those that are not UTF-8 as they are.
  for (int i = 1; i < argc; ++i) arguments << vantorel::pathFromNative(argv[i]);

  if (FILE* messages = vantorel::keepLibrariesOffStandardError(); messages != stderr)
    vantorel::setComposeMessageStream(messages);

  qInstallMessageHandler(quietQtMessages);

  const vantorel::ParsedCommandLine parsed = vantorel::parseComposeArguments(arguments);
  if (const auto* error = std::get_if<vantorel::UsageError>(&parsed)) return usageError(error->message);
  if (const auto* request = std::get_if<vantorel::ComposeRequest>(&parsed)) {
    if (*request == vantorel::ComposeRequest::help) printText(stdout, vantorel::composeHelpText());
    else if (*request == vantorel::ComposeRequest::listPresets) printText(stdout, vantorel::composePresetListText());
    else printText(stdout, QStringLiteral("vantorel-compose " VANTOREL_VERSION "\n"));
    return 0;
  }

  // Composing needs fonts and painting but never a screen; the offscreen platform also keeps
  // the tool working over ssh or in a container with no display at all.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  // A closed pipe on standard output must give a message and exit status 1, not a silent kill.
  std::signal(SIGPIPE, SIG_IGN);

  const auto& options = std::get<vantorel::ComposeOptions>(parsed);
  const vantorel::ComposeEnvironment environment{
      [](const QString& path) {
        struct stat info {};
        return ::stat(vantorel::nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
      },
      isatty(STDOUT_FILENO) == 1,
      // Listed as bytes: QDir would spell a name that is not UTF-8 differently from the input's.
      vantorel::listDirectoryNames,
      [](const QString& path) {
        struct stat info {};
        return ::lstat(vantorel::nativePath(path).constData(), &info) == 0;
      }};

  if (options.watch) {
    const auto plan = vantorel::planComposeWatch(options, environment);
    if (const auto* error = std::get_if<vantorel::UsageError>(&plan)) return usageError(error->message);
    const auto& watchPlan = std::get<vantorel::ComposeWatchPlan>(plan);
    if (const auto failure = vantorel::makeOutputFolder(watchPlan.outputFolder)) {
      printText(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(*failure)));
      return 1;
    }
    return vantorel::runComposeWatch(options, watchPlan);
  }

  const auto planned = vantorel::planComposeJobs(options, environment);
  if (const auto* error = std::get_if<vantorel::UsageError>(&planned)) return usageError(error->message);
  if (options.output && options.output->endsWith(u'/')) {
    if (const auto failure = vantorel::makeOutputFolder(*options.output)) {
      printText(vantorel::composeMessageStream(), QStringLiteral("vantorel-compose: %1\n").arg(vantorel::oneLine(*failure)));
      return 1;
    }
  }
  const auto& jobs = std::get<std::vector<vantorel::ComposeJob>>(planned);
  if (jobs.size() == 1 || options.jobs == 1 || QThread::idealThreadCount() == 1) {
    // The canvas and the renderer's layers, the picture, its padded copy and its file.
    const double canvasPixels = double(options.canvas.width()) * options.canvas.height() * options.scale * options.scale;
    keepLargeBuffersOnOneHugePageHeap(size_t(std::min(canvasPixels * 4 * 8 + double(96 << 20), double(1u << 30))));
  }
  const int status = vantorel::runComposeJobs(options, jobs);
#ifndef VANTOREL_LEAK_CHECKED
  // Every output is written, synced and renamed and every message is out: what is left is the
  // teardown of Qt, whose font database loads the whole fontconfig setup only to drop it again
  // (about 15 ms), and the freeing of memory the kernel takes back at once anyway.
  std::fflush(nullptr);
  ::_exit(status);
#endif
  return status;
}
