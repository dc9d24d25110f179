#include "model/DocumentStore.h"

#include "model/SettingControls.h"

namespace vantorel {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for clang 14, which deduces no aggregate's arguments.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// What the history knows a slider row by: its row of the table, whose address never moves.
const void* rowSource(size_t row) { return row < numberControls.size() ? &numberControls[row] : nullptr; }

}  // namespace

DocumentTransition reduce(DocumentState state, EditHistory& history, const DocumentAction& action,
                          EditHistory::Clock::time_point now) {
  const EditSnapshot before = state;
  std::vector<DocumentEffect> effects;
  const void* source = nullptr;  // the control whose steps may join one undo step
  bool recorded = true;          // false: the change is a step of the history itself, or none
  std::visit(
      Overloaded{
          [&](const action::SetNumber& a) {
            if (a.row >= numberControls.size()) return;
            state.settings.*numberControls[a.row].member = a.value;
            source = rowSource(a.row);
          },
          [&](const action::SetToggle& a) { state.settings.*a.member = a.on; },
          [&](const action::ChoosePreset& a) { state.selectedPreset = a.preset; },
          [&](const action::AdoptScreenshot& a) { state.sourceImage = a.image; },
          [&](const action::OpenScreenshot& a) {
            state.sourceImage = a.image;
            history.clear();
            recorded = false;
          },
          [&](const action::RemoveScreenshot&) { state.sourceImage.reset(); },
          [&](const action::ResetToDefaults&) {
            state.settings = CaptureSettings{};
            state.selectedPreset = CanvasPreset::aurora;
          },
          // The preset and its background come back together, so the preset rule stays out.
          [&](const action::Undo&) {
            if (auto target = history.undo(state)) static_cast<EditSnapshot&>(state) = std::move(*target);
            recorded = false;
          },
          [&](const action::Redo&) {
            if (auto target = history.redo(state)) static_cast<EditSnapshot&>(state) = std::move(*target);
            recorded = false;
          },
          [&](const action::BeginSliderGesture& a) { history.beginGesture(rowSource(a.row)); },
          [&](const action::EndSliderGesture&) { history.endGesture(); },
          [&](const action::RequestImport&) {
            if (state.showingImporter) return;
            state.showingImporter = true;
            effects.emplace_back(effect::PresentOpenDialog{});
          },
          [&](const action::DismissImporter&) { state.showingImporter = false; },
          [&](const action::RequestExport& a) {
            if (!state.sourceImage) return;
            state.exportPicture = a.picture;
            if (state.showingExporter) return;
            state.showingExporter = true;
            effects.emplace_back(effect::PresentSaveDialog{});
          },
          [&](const action::DismissExporter&) { state.showingExporter = false; },
          [&](const action::SetPreviewAsExported& a) { state.previewAsExported = a.on; },
      },
      action);
  if (recorded) {
    // The preset rule: a newly selected preset replaces the background, and nothing else.
    if (state.selectedPreset != before.selectedPreset) state.settings.background = background(state.selectedPreset);
    if (!before.sameAs(state)) history.record(before, state, source, now);
  }
  return {std::move(state), std::move(effects)};
}

std::vector<DocumentEffect> DocumentStore::dispatch(const DocumentAction& action, EditHistory::Clock::time_point now) {
  DocumentTransition next = reduce(std::move(state_), history_, action, now);
  state_ = std::move(next.state);
  return std::move(next.effects);
}

}  // namespace vantorel
