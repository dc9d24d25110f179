/*
 * Decides where each input's picture goes before anything is composed. Questions about the
 * terminal and the folders go through ComposeEnvironment, so the caller supplies those answers.
 * planComposeJobs names an output for each input, marks earlier pictures as skipped, and then
 * looks for outputs that collide with each other or with an input. A usage error ends the whole
 * plan, whereas a skip or a clash concerns one job and leaves the others to run. Watching has its
 * own, simpler plan of folders.
 */
#include "tools/compose/ComposePlan.h"

#include <QDir>
#include <QFileInfo>

#include "system/FilePath.h"

namespace vantorel {
namespace {

// Used both to build output names and to recognise earlier pictures, so changing it makes pictures
// with the former ending count as ordinary inputs.
const QString kOwnSuffix = QStringLiteral("-vantorel.png");

UsageError error(const QString& message) { return UsageError{message}; }

}  // namespace

QString composedFileName(const QString& input) {
  // Only the last extension is dropped, along with the folder: "shots/a.b.png" gives
  // "a.b-vantorel.png". Inputs that differ only in extension get the same name, which
  // planComposeJobs catches as a clash.
  const QString stem = input == kStdStream ? QStringLiteral("stdin") : QFileInfo(input).completeBaseName();
  return stem + kOwnSuffix;
}

// Files each name under its stem, "shot.jpg" under "shot", so that composedSource can find a
// source whatever its extension.
FolderNames::FolderNames(const QStringList& names) {
  byStem_.reserve(names.size());
  for (const QString& name : names) byStem_.insert(QFileInfo(name).completeBaseName(), name);
}

std::optional<QString> FolderNames::composedSource(const QString& fileName) const {
  // "shot-vantorel.png" is looked up as "shot". A file named just "-vantorel.png" has no stem left
  // to look up and is ruled out by the size test.
  if (!fileName.endsWith(kOwnSuffix) || fileName.size() == kOwnSuffix.size()) return std::nullopt;
  // Never the file itself: its own stem still ends in "-vantorel".
  const auto source = byStem_.constFind(fileName.chopped(kOwnSuffix.size()));
  if (source == byStem_.cend()) return std::nullopt;
  return *source;
}

std::variant<std::vector<ComposeJob>, UsageError> planComposeJobs(const ComposeOptions& options,
                                                                  const ComposeEnvironment& environment) {
  if (options.inputs.isEmpty()) return error(QStringLiteral("no input given"));
  if (options.inputs.count(kStdStream) > 1) return error(QStringLiteral("standard input ('-') can be read only once"));

  const bool several = options.inputs.size() > 1;
  const QString terminalMessage =
      QStringLiteral("will not write a PNG to a terminal; redirect standard output or use -o FILE");
  // Stays empty when the output is a single file, standard output or a name beside each input.
  std::optional<QString> folder;
  if (options.output) {
    const QString& output = *options.output;
    if (output == kStdStream) {
      if (several) return error(QStringLiteral("-o - takes one input; for several, give a folder"));
      if (environment.stdoutIsTerminal) return error(terminalMessage);
    } else if (output.endsWith(u'/') || (environment.isDirectory && environment.isDirectory(output))) {
      // A trailing '/' is enough without asking the environment, so a folder that does not exist
      // yet can be named. An unset isDirectory counts as no.
      folder = output;
    } else if (several) {
      return error(QStringLiteral("with several inputs, -o must name a folder, and '%1' is not one "
                                  "(end it with '/' to create it)")
                       .arg(output));
    }
  }

  std::vector<ComposeJob> jobs;
  // Keeps each folder's listing, so a glob of many pictures asks for it once per folder.
  QHash<QString, FolderNames> namesOfFolder;
  for (const QString& input : options.inputs) {
    ComposeJob job{input, {}, std::nullopt, std::nullopt};
    if (folder) {
      job.output = QDir(*folder).filePath(composedFileName(input));
    } else if (options.output) {
      // Reached with one input only: several inputs without a folder have already returned an
      // error.
      job.output = *options.output;
    } else if (input == kStdStream) {
      if (environment.stdoutIsTerminal) return error(terminalMessage);
      job.output = kStdStream;
    } else {
      // Keep the input's folder exactly as the user wrote it, so messages show familiar paths.
      job.output = input.left(input.lastIndexOf(u'/') + 1) + composedFileName(input);
    }
    // A glob run again in the same folder names the earlier pictures too; composing those would
    // only frame a frame. Named alone, a file is composed whatever its name.
    if (several && input != kStdStream && input.endsWith(kOwnSuffix) && environment.folderEntries) {
      // Without a slash lastIndexOf gives -1 and the folder is the empty string, which
      // folderEntries then receives.
      const QString inputFolder = input.left(input.lastIndexOf(u'/') + 1);
      auto names = namesOfFolder.find(inputFolder);
      if (names == namesOfFolder.end())
        names = namesOfFolder.insert(inputFolder, FolderNames(environment.folderEntries(inputFolder)));
      if (const std::optional<QString> source = names->composedSource(QFileInfo(input).fileName()))
        job.skip =
            QStringLiteral("skipped: it is this tool's picture of %1 beside it").arg(quotedPath(inputFolder + *source));
    }
    jobs.push_back(job);
  }

  // A skipped input is never read, so an output may replace it: that is what running again means.
  auto key = [](const QString& path) {
    // Makes "a.png" and "./a.png" compare equal. Symbolic links are not resolved. "-" stays as it
    // is, or it would become the path of a file with that name.
    return path == kStdStream ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  };
  // Filled completely before any output is checked, because an output may hit an input that comes
  // later in the list. The indexes refer to jobs, which must keep its order from here on.
  QHash<QString, qsizetype> inputOwner;
  for (qsizetype i = 0; i < qsizetype(jobs.size()); ++i) {
    if (!jobs[i].skip) inputOwner.insert(key(jobs[i].input), i);
  }
  QHash<QString, qsizetype> outputOwner;
  for (qsizetype i = 0; i < qsizetype(jobs.size()); ++i) {
    ComposeJob& job = jobs[i];
    if (job.skip) continue;
    const QString out = key(job.output);
    // The first job to claim an output keeps it. With "a.png a.jpg" and no -o, both lead to
    // "a-vantorel.png", so the second is marked.
    if (const auto earlier = outputOwner.constFind(out); earlier != outputOwner.cend()) {
      job.clash = QStringLiteral("skipped: its output '%1' is also the output of '%2'")
                      .arg(job.output, jobs[*earlier].input);
      continue;
    }
    // A job whose output is its own input passes; only replacing the input of another job is a
    // clash.
    if (const auto reader = inputOwner.constFind(out); reader != inputOwner.cend() && *reader != i) {
      job.clash = QStringLiteral("skipped: its output '%1' would replace the input '%2'")
                      .arg(job.output, jobs[*reader].input);
      continue;
    }
    // Only jobs that will run claim their output, so a clashing one does not block those after it.
    outputOwner.insert(out, i);
  }
  return jobs;
}

std::variant<ComposeWatchPlan, UsageError> planComposeWatch(const ComposeOptions& options,
                                                            const ComposeEnvironment& environment) {
  // Like exists below, answers no when the environment has no such callback.
  auto isDirectory = [&](const QString& path) { return environment.isDirectory && environment.isDirectory(path); };
  auto exists = [&](const QString& path) { return environment.exists && environment.exists(path); };
  if (!options.output)
    return error(QStringLiteral("--watch needs -o FOLDER, the folder to write the pictures into"));
  const QString& output = *options.output;
  if (output == kStdStream) return error(QStringLiteral("--watch writes files: -o must name a folder, not '-'"));
  // An output that does not exist passes, since the folder may still have to be made.
  if (exists(output) && !isDirectory(output))
    return error(QStringLiteral("-o %1 is not a folder").arg(quotedPath(output)));

  ComposeWatchPlan plan{{}, output};
  for (const QString& folder : options.inputs) {
    if (folder == kStdStream) return error(QStringLiteral("--watch takes folders, not standard input"));
    if (!exists(folder)) return error(QStringLiteral("no such folder %1").arg(quotedPath(folder)));
    if (!isDirectory(folder))
      return error(QStringLiteral("%1 is not a folder; --watch takes folders").arg(quotedPath(folder)));
    // Drops repeats by spelling, so the order given is kept. With no inputs the list stays empty
    // and that is not an error.
    if (!plan.folders.contains(folder)) plan.folders << folder;
  }
  return plan;
}

}  // namespace vantorel
