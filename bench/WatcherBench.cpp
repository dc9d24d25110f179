// One watcher tick over a busy Desktop on which nothing has changed: a listing, the name rule,
// the times of the matching entries and a set difference, with no decode.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>

#include "tests/support/TemporaryHome.h"
#include "watcher/ScreenshotWatcher.h"

namespace {

// ordinary: the name of the nine entries in ten that are not screenshots. Images among them pass
// the extension test, so every keyword of the name rule is tried on them.
void watcherTick(benchmark::State& state, const char* ordinary) {
  const int entries = static_cast<int>(state.range(0));
  const vantorel::TemporaryHome home;
  // The second folder the watcher lists, empty.
  if (!QDir().mkpath(home.picturesScreenshots())) {
    state.SkipWithError("cannot create the screenshots folder");
    return;
  }

  // One entry in ten is a screenshot by name; the rest are ordinary files.
  for (int i = 0; i < entries; ++i) {
    const QString name = i % 10 == 0 ? QStringLiteral("Screenshot %1.png").arg(i)
                                     : QString::fromLatin1(ordinary).arg(i);
    QFile file(home.desktop() + "/" + name);
    if (!file.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot create the folder's entries");
      return;
    }
  }

  vantorel::ScreenshotWatcher watcher;
  watcher.start();
  for (auto _ : state) watcher.scan();
  watcher.stop();
  QCoreApplication::processEvents();
  if (watcher.latestImage()) state.SkipWithError("a tick published an image");
}

void BM_WatcherTickNothingNew(benchmark::State& state) { watcherTick(state, "document %1.txt"); }
void BM_WatcherTickNothingNewAmongImages(benchmark::State& state) { watcherTick(state, "photo %1.png"); }
BENCHMARK(BM_WatcherTickNothingNew)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatcherTickNothingNewAmongImages)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
