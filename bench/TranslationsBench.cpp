// What the user's language adds to start-up: Qt's own catalogues from the system and the
// built-in ones, loaded and installed, then removed again.
#include <benchmark/benchmark.h>

#include <QLocale>

#include "app/Translations.h"

namespace {

void BM_LoadTranslations(benchmark::State& state, const char* locale) {
  const QLocale language{QString::fromLatin1(locale)};
  for (auto _ : state) {
    vantorel::Translations translations(language);
    if (!translations.hasApplicationTexts()) state.SkipWithError("no catalogue for the language");
  }
}
BENCHMARK_CAPTURE(BM_LoadTranslations, German, "de_DE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTranslations, Chinese, "zh_CN")->Unit(benchmark::kMillisecond);

}  // namespace
