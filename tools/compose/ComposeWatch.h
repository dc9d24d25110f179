#pragma once
// vantorel-compose --watch: composes every new screenshot that appears in the watched folders,
// by the app's auto-import rule for which files are screenshots, until it is told to stop.
//
// It looks once a second, as the app's watcher does (sooner while a new file settles), rather
// than waiting on file-system events: a file is announced when it is created, long before its
// writer has finished, so every event would still need a later look; a poll also follows the
// screenshot folder appearing, a renamed Desktop and file systems that send no events at all.
#include <functional>
#include <optional>

#include <QHash>
#include <QString>

#include "system/DirectoryListing.h"
#include "tools/compose/ComposePlan.h"

namespace vantorel {

class ComposeWatch {
 public:
  // written: told the path of every picture written, once each, in order.
  ComposeWatch(ComposeOptions options, ComposeWatchPlan plan, std::function<void(const QString& output)> written);

  // The folders looked at: the plan's, or else the app's screenshot folders as they are now.
  [[nodiscard]] QStringList folders() const;

  // The baseline: screenshots already in the folders are left alone while they stay there.
  void start();

  // One look. A new screenshot is composed at the first look that finds it unchanged since the
  // previous one, so a file still being written waits until its writer is done; one that then
  // cannot be composed is tried again only after it changes, and one that changes after it was
  // composed (its writer had paused, or saved it again) is composed again into its picture.
  // stopRequested is asked between pictures: when it says so, the pictures not yet composed
  // wait for a later look.
  void look(const std::function<bool()>& stopRequested = {});

  // Whether a file waits to be seen unchanged: the next look may then come sooner.
  [[nodiscard]] bool hasPending() const;

 private:
  // Enough to tell that a file changed between two looks.
  struct Signature {
    std::optional<FileTime> modified;
    qint64 size = -1;
    friend bool operator==(const Signature&, const Signature&) = default;
  };
  // baseline: there at the start, left alone while it stays (a change too, as in the app);
  // own: a picture of this tool; pending: new or changed, waiting to be seen unchanged;
  // composed: unchanged since it was composed; failed: unchanged since an attempt that failed.
  enum class State { baseline, own, pending, composed, failed };
  struct Tracked {
    State state = State::baseline;
    Signature signature;  // pending, composed and failed only
    QString folder;       // the watched folder it was listed in
    quint64 seen = 0;     // the last look that listed it
  };

  [[nodiscard]] QString outputFor(const QString& input);
  [[nodiscard]] bool compose(const QString& input);

  ComposeOptions options_;
  ComposeWatchPlan plan_;
  std::function<void(const QString&)> written_;
  QHash<QString, Tracked> tracked_;    // every screenshot of the last look, by path
  quint64 generation_ = 0;             // looks so far
  QHash<QString, QString> outputSource_;  // output path → the input it was written for
};

// Watches until SIGINT or SIGTERM, then returns 0; a picture being composed is finished first,
// so a stop never leaves a partial file. Prints each written path on standard output.
[[nodiscard]] int runComposeWatch(const ComposeOptions& options, const ComposeWatchPlan& plan);

}  // namespace vantorel
