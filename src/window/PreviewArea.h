#pragma once
// The detail column's content: the composed canvas while a screenshot is loaded, the welcome
// canvas otherwise, both in the same rectangle, in a scroll area that never shows scroll bars.
#include <optional>

#include <QImage>
#include <QScrollArea>

#include "model/CaptureSettings.h"

namespace vantorel {

class CanvasRenderCache;
class PreviewCanvasView;
class ScreenshotCanvas;

// What Preview as Exported shows: the composition laid out at the export's 2400 × 1488 points
// and scaled down to a canvas of canvas points at ratio device pixels per point, whose device
// pixel ratio it carries. cache keeps the export-sized layers between frames (may be null).
[[nodiscard]] QImage renderAsExported(const ScreenshotCanvas& composition, QSizeF canvas, double ratio, int threads,
                                      CanvasRenderCache* cache);
class StyledButton;

class PreviewArea : public QScrollArea {
  Q_OBJECT
 public:
  explicit PreviewArea(QWidget* parent = nullptr);

  // Pushed by the window's single apply step on every change of state. asExported: the
  // composition laid out at the export's size and scaled down to the canvas, exactly the export.
  void show(const std::optional<QImage>& image, const CaptureSettings& settings, bool asExported = false);
  // Whether a press at p (in the scrolled content's points) is on the card, where a drag takes
  // the picture out of the window.
  bool cardContains(QPointF p) const;
  // Shown while a drag that may carry an image is over the window.
  void setDropHighlight(bool on);
  bool dropHighlight() const;

  // The canvas rectangle inside the scrolled content, in points (for tests and the drop highlight).
  QRectF canvasRect() const;
  StyledButton* welcomeImportButton() const { return importButton_; }

 signals:
  // The welcome canvas's own import button was clicked.
  void importRequested();
  // A press on the card moved past the drag distance: the window starts a drag of the export.
  void dragOutRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  PreviewCanvasView* view_;
  StyledButton* importButton_;
};

}  // namespace vantorel
