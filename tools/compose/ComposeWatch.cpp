#include "tools/compose/ComposeWatch.h"

// Sections: one look at the folders · composing one screenshot · the loop and its stop signals.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "watcher/ScreenshotWatcher.h"
#include "system/AtomicWrite.h"
#include "system/FilePath.h"
#include "system/StandardError.h"
#include "system/SystemError.h"
#include "watcher/ScreenshotFolders.h"
#include "tools/compose/ComposeRunner.h"

namespace vantorel {
namespace {

QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

ComposeWatch::ComposeWatch(ComposeOptions options, ComposeWatchPlan plan, std::function<void(const QString&)> written)
    : options_(std::move(options)), plan_(std::move(plan)), written_(std::move(written)) {}

QStringList ComposeWatch::folders() const { return plan_.folders.isEmpty() ? screenshotFolders() : plan_.folders; }

// ---------------------------------------------------------------------------------------------
// One look at the folders

void ComposeWatch::start() {
  tracked_.clear();
  for (const QString& folder : folders()) {
    for (const DirectoryEntry& entry : listDirectory(folder, isScreenshotFileName).entries)
      tracked_.insert(entry.path, Tracked{State::baseline, {}, folder, generation_});
  }
}

void ComposeWatch::look(const std::function<bool()>& stopRequested) {
  // Marked, then swept: a look at a big folder where nothing changed rebuilds no table.
  ++generation_;
  QSet<QString> unreadFolders;
  struct Ready {
    QString path;
    std::optional<FileTime> modified;
  };
  std::vector<Ready> ready;

  for (const QString& folder : folders()) {
    const DirectoryListing listing = listDirectory(folder, isScreenshotFileName);
    if (!listing.ok) {
      // Unlike the app, which shows one picture, a watch composes every new file: a folder that
      // could not be read for a moment (a network share, a disk waking up) must not make all of
      // its screenshots new again, so what was known of it is kept until it reads again.
      unreadFolders.insert(folder);
      continue;
    }
    // Built only when a file not yet known has to be told from this tool's pictures.
    std::optional<FolderNames> names;
    auto isOwnPicture = [&](const DirectoryEntry& entry) {
      if (isOwnWrite(entry.path)) return true;
      if (!entry.name.endsWith(QLatin1String("-vantorel.png"))) return false;
      if (!names) {
        QStringList all;
        all.reserve(listing.entries.size());
        for (const DirectoryEntry& other : listing.entries) all << other.name;
        names.emplace(all);
      }
      return names->composedSource(entry.name).has_value();
    };

    for (const DirectoryEntry& entry : listing.entries) {
      auto known = tracked_.find(entry.path);
      if (known == tracked_.end()) {
        // Our own pictures match the screenshot rule too ("Screenshot …-vantorel.png").
        const bool own = isOwnPicture(entry);
        const Signature now = own ? Signature{} : Signature{entry.modified, entry.size};
        tracked_.insert(entry.path, Tracked{own ? State::own : State::pending, now, folder, generation_});
        continue;
      }
      known->seen = generation_;
      if (known->state == State::baseline || known->state == State::own) continue;
      const Signature now{entry.modified, entry.size};
      if (known->signature != now) {
        *known = Tracked{State::pending, now, folder, generation_};
      } else if (known->state == State::pending) {
        ready.push_back({entry.path, entry.modified});
      }
    }
  }
  // A file that left a folder is forgotten, so one put back later is new again, as in the app.
  tracked_.removeIf([&](QHash<QString, Tracked>::iterator it) {
    return it->seen != generation_ && !unreadFolders.contains(it->folder);
  });

  // Oldest first, so the lines come out in the order the screenshots were taken.
  std::stable_sort(ready.begin(), ready.end(), [](const Ready& a, const Ready& b) { return a.modified < b.modified; });
  for (const Ready& file : ready) {
    if (stopRequested && stopRequested()) return;
    tracked_[file.path].state = compose(file.path) ? State::composed : State::failed;
  }
}

// ---------------------------------------------------------------------------------------------
// Composing one screenshot

QString ComposeWatch::outputFor(const QString& input) {
  // Two screenshots of one name in two folders must not share a picture; the same file seen
  // again (deleted and saved anew) replaces its own.
  const QString source = absolute(input);
  const QString name = composedFileName(input);
  const QString stem = name.chopped(4);
  for (int n = 1;; ++n) {
    const QString candidate =
        QDir(plan_.outputFolder).filePath(n == 1 ? name : QStringLiteral("%1-%2.png").arg(stem).arg(n));
    const auto owner = outputSource_.constFind(absolute(candidate));
    if (owner == outputSource_.cend() || *owner == source) return candidate;
  }
}

bool ComposeWatch::hasPending() const {
  return std::any_of(tracked_.cbegin(), tracked_.cend(), [](const Tracked& t) { return t.state == State::pending; });
}

bool ComposeWatch::compose(const QString& input) {
  const ComposeJob job{input, outputFor(input), std::nullopt, std::nullopt};
  // The batch runner reads, composes and writes exactly as for named inputs, and says on
  // standard error why a file failed.
  if (runComposeJobs(options_, {job}) != 0) return false;
  // The writer remembers the file as this process's own (isOwnWrite), so no look takes it.
  outputSource_.insert(absolute(job.output), absolute(input));
  if (written_) written_(job.output);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The loop and its stop signals

namespace {

// The handler only records the signal and wakes the loop; everything else happens on the main
// thread between pictures.
volatile std::sig_atomic_t stopSignal = 0;
int wakePipe[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
  const int saved = errno;
  stopSignal = signal;
  const char byte = 1;
  if (wakePipe[1] >= 0) {
    const ssize_t ignored = ::write(wakePipe[1], &byte, 1);  // a full pipe already holds a wake-up
    (void)ignored;
  }
  errno = saved;
}

QString quotedList(const QStringList& folders) {
  QStringList quoted;
  for (const QString& folder : folders) quoted << quotedPath(folder);
  return quoted.join(QStringLiteral(", "));
}

}  // namespace

int runComposeWatch(const ComposeOptions& options, const ComposeWatchPlan& plan) {
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    printText(composeMessageStream(),
            QStringLiteral("vantorel-compose: cannot watch: %1\n").arg(systemErrorMessage(errno)));
    return 1;
  }
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // reads and writes in a picture carry on; poll() still wakes
  struct sigaction oldInt {}, oldTerm {};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);

  bool outputClosed = false;
  ComposeWatch watch(options, plan, [&](const QString& output) {
    // One line per picture, flushed at once, for a pipeline reading them as they come: the path
    // as the system holds it, quoted only when a control character could break or forge a line.
    const bool plain =
        std::none_of(output.cbegin(), output.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    const QByteArray line = (plain ? nativePath(output) : quotedPath(output).toUtf8()) + '\n';
    const size_t size = size_t(line.size());
    if (std::fwrite(line.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) outputClosed = true;
  });
  watch.start();
  printText(composeMessageStream(),
          QStringLiteral("vantorel-compose: watching %1 for new screenshots, writing into %2; stop with Ctrl+C\n")
              .arg(quotedList(watch.folders()), quotedPath(plan.outputFolder)));

  using Clock = std::chrono::steady_clock;
  // The app's one-second rhythm; a file waiting to be seen unchanged is looked at again sooner,
  // so a picture follows its screenshot within about a quarter of a second of the writer's last
  // write. A writer that pauses longer costs one early attempt at most: a cut-off file is
  // refused by the decoders and tried again when it changes, and a file that changes after it was
  // composed is composed again.
  constexpr auto interval = std::chrono::seconds(1);
  constexpr auto settleInterval = std::chrono::milliseconds(250);
  auto nextLook = Clock::now() + interval;
  auto stopRequested = [&] { return stopSignal != 0 || outputClosed; };
  while (!stopRequested()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextLook - Clock::now());
    pollfd wake{wakePipe[0], POLLIN, 0};
    if (wait.count() > 0) ::poll(&wake, 1, int(wait.count()));
    if (stopRequested()) break;
    if (Clock::now() < nextLook) continue;
    watch.look(stopRequested);
    nextLook = Clock::now() + (watch.hasPending() ? settleInterval : interval);
  }

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
  if (outputClosed) {
    printText(composeMessageStream(), QStringLiteral("vantorel-compose: standard output was closed; stopped watching\n"));
    return 1;
  }
  return 0;
}

}  // namespace vantorel
