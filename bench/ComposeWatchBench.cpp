// One look of vantorel-compose --watch at a busy Desktop on which nothing has changed since the
// last look: a listing, the name rule and known paths; earlier pictures of this tool lie beside
// their screenshots, as when the watch writes into the folder it watches. No size, no decode.
#include <benchmark/benchmark.h>

#include <QFile>

#include "tests/support/TemporaryHome.h"
#include "tools/compose/ComposeWatch.h"

namespace {

void BM_ComposeWatchLookNothingNew(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const vantorel::TemporaryHome home;
  auto create = [&](const QString& name) {
    QFile file(home.desktop() + "/" + name);
    return file.open(QIODevice::WriteOnly);
  };
  // One entry in ten is a screenshot, one in ten its composed picture; the rest ordinary files.
  // The pictures come after the start, so the first look has to tell them from new screenshots.
  for (int i = 0; i < entries; ++i) {
    if (i % 10 == 1) continue;
    if (!create(i % 10 == 0 ? QStringLiteral("Screenshot %1.png").arg(i) : QStringLiteral("document %1.txt").arg(i))) {
      state.SkipWithError("cannot create the folder's entries");
      return;
    }
  }
  int written = 0;
  vantorel::ComposeWatch watch({}, {{}, home.desktop()}, [&](const QString&) { ++written; });
  watch.start();
  for (int i = 1; i < entries; i += 10) {
    if (!create(QStringLiteral("Screenshot %1-vantorel.png").arg(i - 1))) {
      state.SkipWithError("cannot create the folder's entries");
      return;
    }
  }
  watch.look();
  for (auto _ : state) watch.look();
  if (written != 0) state.SkipWithError("a look composed a picture");
}
BENCHMARK(BM_ComposeWatchLookNothingNew)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
