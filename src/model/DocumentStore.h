#pragma once
// The one place a window's document changes: reduce() applies an action to a state and its
// history, and DocumentStore holds the two for the window. Undo, coalescing, the preset rule and
// Reset to Defaults live here, so they are tested without widgets.
#include <vector>

#include "model/DocumentAction.h"
#include "model/DocumentState.h"

namespace vantorel {

struct DocumentTransition {
  DocumentState state;
  std::vector<DocumentEffect> effects;  // to run, in order, after state is in place
};

// Pure but for history, which records the step the change makes (or gives the undone one back).
// now is the time of the action, for ending bursts of key steps; nothing here reads a clock.
[[nodiscard]] DocumentTransition reduce(DocumentState state, EditHistory& history, const DocumentAction& action,
                                        EditHistory::Clock::time_point now);

class DocumentStore {
 public:
  explicit DocumentStore(qsizetype maxRetainedImageBytes = EditHistory::defaultRetainedImageBytes)
      : history_(maxRetainedImageBytes) {}

  [[nodiscard]] const DocumentState& state() const { return state_; }
  [[nodiscard]] const EditHistory& history() const { return history_; }
  // Applies action and returns the effects it asks for, for the caller to run.
  [[nodiscard]] std::vector<DocumentEffect> dispatch(const DocumentAction& action, EditHistory::Clock::time_point now);

 private:
  DocumentState state_;
  EditHistory history_;
};

}  // namespace vantorel
