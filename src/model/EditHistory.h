#pragma once
// Undo and redo for one window: snapshots of what the user edits (the screenshot, the settings
// and the preset), one step per gesture. A slider drag, from press to release, is one step; so
// is a burst of keyboard steps on one control, which ends when another control changes, the
// user pauses, or a step is undone.
#include <chrono>
#include <deque>
#include <optional>

#include <QImage>

#include "model/CaptureSettings.h"

namespace vantorel {

struct EditSnapshot {
  std::optional<QImage> sourceImage;
  CaptureSettings settings;
  CanvasPreset selectedPreset = CanvasPreset::aurora;

  // Images compare by identity: a replaced screenshot is a change even when its pixels are equal,
  // and comparing pixels of a large image on every slider frame would cost milliseconds.
  [[nodiscard]] bool sameAs(const EditSnapshot& other) const;
  friend bool operator==(const EditSnapshot& a, const EditSnapshot& b) { return a.sameAs(b); }
};

class EditHistory {
 public:
  using Clock = std::chrono::steady_clock;
  // A pause longer than this ends a burst of keyboard steps.
  static constexpr std::chrono::milliseconds burstGap{1000};
  // Steps kept, and bytes of screenshots that only the history still holds: replacing a 5K
  // screenshot a hundred times must not keep a hundred of them alive.
  static constexpr size_t maxSteps = 200;
  static constexpr qsizetype defaultRetainedImageBytes = qsizetype(512) << 20;

  explicit EditHistory(qsizetype maxRetainedImageBytes = defaultRetainedImageBytes)
      : maxRetainedImageBytes_(maxRetainedImageBytes) {}

  // Called with the state before a change that altered it. source names the control the change
  // came from (none for a discrete command); changes from one source within its open gesture or
  // burst join the step that began it.
  void record(const EditSnapshot& before, const EditSnapshot& after, const void* source, Clock::time_point now);
  // A pointer press on a slider opens a gesture that lasts until release, however long it pauses.
  void beginGesture(const void* source);
  void endGesture();

  [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
  [[nodiscard]] bool canRedo() const { return !redo_.empty(); }
  // The state to return to, given the current one (kept for redo), or nothing.
  [[nodiscard]] std::optional<EditSnapshot> undo(const EditSnapshot& current);
  [[nodiscard]] std::optional<EditSnapshot> redo(const EditSnapshot& current);
  void clear();

 private:
  // Undo (from undo_ to redo_) or redo (the other way): the last state of from, current kept in to.
  [[nodiscard]] std::optional<EditSnapshot> step(std::deque<EditSnapshot>& from, std::deque<EditSnapshot>& to,
                                                 const EditSnapshot& current);
  void trim(const EditSnapshot& current);

  qsizetype maxRetainedImageBytes_;
  std::deque<EditSnapshot> undo_;
  std::deque<EditSnapshot> redo_;
  const void* openSource_ = nullptr;  // the source whose step is still growing
  const void* gestureSource_ = nullptr;  // the slider held down, if any
  bool gestureHeld_ = false;
  Clock::time_point lastChange_{};
};

}  // namespace vantorel
