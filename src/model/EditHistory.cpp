/*
 * Keeps undo and redo as two stacks of whole snapshots, newest at the back. A recorded change
 * pushes the state before it, unless it joins the step still open; undo and redo pop one stack and
 * push the current state on the other. openSource_ ties the calls together: while it is null, the
 * next change gets its own entry.
 */
#include "model/EditHistory.h"

#include <set>

namespace vantorel {

bool EditSnapshot::sameAs(const EditSnapshot& other) const {
  if (sourceImage.has_value() != other.sourceImage.has_value()) return false;
  if (sourceImage && sourceImage->cacheKey() != other.sourceImage->cacheKey()) return false;
  return settings == other.settings && selectedPreset == other.selectedPreset;
}

void EditHistory::record(const EditSnapshot& before, const EditSnapshot& after, const void* source,
                         Clock::time_point now) {
  const bool held = gestureHeld_ && source == gestureSource_;
  // The gap runs from the previous change, not the step's first: key steps at 0, 800 and 1600 ms
  // all join, while one 1001 ms later does not. A null source never joins.
  const bool continues = source && source == openSource_ && !undo_.empty() && (held || now - lastChange_ <= burstGap);
  lastChange_ = now;
  redo_.clear();
  // The entry at the back already holds the state from before the whole step.
  if (continues) return;
  openSource_ = source;
  undo_.push_back(before);
  trim(after);
}

void EditHistory::beginGesture(const void* source) {
  // A press always starts a new step, even right after keyboard steps on the same control.
  openSource_ = nullptr;
  gestureHeld_ = true;
  gestureSource_ = source;
}

void EditHistory::endGesture() {
  openSource_ = nullptr;
  gestureHeld_ = false;
  gestureSource_ = nullptr;
}

std::optional<EditSnapshot> EditHistory::undo(const EditSnapshot& current) { return step(undo_, redo_, current); }

std::optional<EditSnapshot> EditHistory::redo(const EditSnapshot& current) { return step(redo_, undo_, current); }

std::optional<EditSnapshot> EditHistory::step(std::deque<EditSnapshot>& from, std::deque<EditSnapshot>& to,
                                              const EditSnapshot& current) {
  // Undo and redo both end a growing step, so the next change starts a new one.
  openSource_ = nullptr;
  if (from.empty()) return std::nullopt;
  EditSnapshot target = std::move(from.back());
  from.pop_back();
  // Reached only when there is a target, so a failed undo leaves both stacks unchanged.
  to.push_back(current);
  return target;
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
  openSource_ = nullptr;
  gestureHeld_ = false;
  gestureSource_ = nullptr;
}

void EditHistory::trim(const EditSnapshot& current) {
  auto retainedBytes = [&] {
    std::set<qint64> seen;
    if (current.sourceImage) seen.insert(current.sourceImage->cacheKey());
    qsizetype bytes = 0;
    for (const auto* steps : {&undo_, &redo_}) {
      for (const EditSnapshot& step : *steps) {
        // Snapshots sharing an image count it once, and the current image, already in seen, counts
        // as 0.
        if (step.sourceImage && seen.insert(step.sourceImage->cacheKey()).second) bytes += step.sourceImage->sizeInBytes();
      }
    }
    return bytes;
  };
  while (undo_.size() > maxSteps) undo_.pop_front();
  while (undo_.size() > 1 && retainedBytes() > maxRetainedImageBytes_) undo_.pop_front();
}

}  // namespace vantorel
