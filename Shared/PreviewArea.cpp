/*
 * Shows the composed screenshot, or the welcome canvas with its import button, in a scroll area
 * without visible bars. PreviewArea works out sizes on each resize and hands them to the inner
 * view, which holds the content and paints it. New content or geometry only schedules a repaint;
 * the costly render happens inside the paint event and is kept until one of its inputs changes.
 * The button is a real child widget of the view, so it scrolls along with the canvas painted
 * beneath it.
 */
#include "Shared/PreviewArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "Shared/PreviewGeometry.h"
#include "Shared/composition/ScreenshotCanvas.h"
#include "Shared/composition/WelcomeCanvas.h"
#include "platform/ContinuousRoundedRect.h"
#include "platform/Fonts.h"
#include "platform/widgets/Palette.h"
#include "platform/widgets/StyledButton.h"

namespace vantorel {

// The scrolled content: canvas plus its margin on every side. Paints the canvas; a drag on it
// scrolls, since no scroll bar is ever shown.
class PreviewCanvasView : public QWidget {
 public:
  explicit PreviewCanvasView(QScrollArea* area) : QWidget(area), area_(area) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }

  // QImage shares its pixels, so this copy is cheap and keeps the cache key that renderedCanvas
  // compares.
  void setContent(const std::optional<QImage>& image, const CaptureSettings& settings) {
    image_ = image;
    settings_ = settings;
    update();
  }
  void setGeometryFor(QSizeF canvas, double margin, QSizeF buttonSize) {
    canvas_ = canvas;
    margin_ = margin;
    buttonSize_ = buttonSize;
    // Rounded up so a fractional canvas is not cut off: a width of 800.5 with margins of 40 gives
    // 881.
    resize(int(std::ceil(canvas.width() + 2 * margin)), int(std::ceil(canvas.height() + 2 * margin)));
    update();
  }
  QRectF canvasRect() const { return QRectF(QPointF(margin_, margin_), canvas_); }
  void setDropHighlight(bool on) {
    if (dropHighlight_ == on) return;
    dropHighlight_ = on;
    update();
  }
  bool dropHighlight() const { return dropHighlight_; }
  bool showsWelcome() const { return !image_.has_value(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image_) {
      const double ratio = devicePixelRatioF();
      // On whole device pixels the frame is a plain copy: no resampling, no blur.
      const QPointF origin = canvasRect().topLeft();
      // At ratio 1.5 an origin of 35 falls on device pixel 52.5; it is rounded to 53 and divided
      // back to about 35.33 points.
      painter.drawImage(QPointF(std::round(origin.x() * ratio) / ratio, std::round(origin.y() * ratio) / ratio),
                        renderedCanvas(ratio));
    } else {
      painter.translate(canvasRect().topLeft());
      WelcomeCanvas{settings_}.paint(painter, canvas_, buttonSize_);
      // The highlight is laid out from canvasRect, which already includes the margin; keeping the
      // translation would shift it by the margin twice.
      painter.resetTransform();
    }
    if (dropHighlight_) paintDropHighlight(painter);
  }

  // An accent wash and a dashed outline over the canvas: the drop lands here.
  void paintDropHighlight(QPainter& painter) {
    const QColor accent = palette::accent();
    // The outline runs 6 points outside the canvas, within the margin where there is room for it.
    const QPainterPath outline = continuousRoundedRect(canvasRect().adjusted(-6, -6, 6, 6), 34);
    QColor wash = accent;
    wash.setAlphaF(0.12f);
    painter.fillPath(outline, wash);
    QPen pen(accent, 3, Qt::DashLine, Qt::RoundCap);
    // Dash lengths count in pen widths: at width 3 a dash is 12 points and a gap 9, before the
    // round caps lengthen each dash by 1.5 at both ends.
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.drawPath(outline);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Global positions, because the view itself moves under the pointer while scrolling and local
    // ones would shift with it.
    dragOrigin_ = event->globalPosition();
    scrollOrigin_ = {area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value()};
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF delta = event->globalPosition() - dragOrigin_;
    // Subtracting makes the content follow the hand: dragging 40 to the right lowers the value by
    // 40. The hidden bars still keep their range, and setValue clamps to it.
    area_->horizontalScrollBar()->setValue(scrollOrigin_.x() - int(delta.x()));
    area_->verticalScrollBar()->setValue(scrollOrigin_.y() - int(delta.y()));
  }

 private:
  // Scrolling repaints without any change of state; only a change re-renders.
  const QImage& renderedCanvas(double ratio) {
    // Needs image_ to be set; paintEvent calls this only in that branch. The cache key stands in
    // for comparing pixels. A null render counts as stale, so the next paint tries again.
    const bool stale = rendered_.isNull() || renderedRatio_ != ratio || renderedSize_ != canvas_ ||
                       renderedSettings_ != settings_ || renderedKey_ != image_->cacheKey();
    if (stale) {
      // Between one and four threads: 16 cores give 4.
      const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
      rendered_ = ScreenshotCanvas(*image_, settings_).render(canvas_, ratio, threads, &cache_);
      renderedRatio_ = ratio;
      renderedSize_ = canvas_;
      renderedSettings_ = settings_;
      renderedKey_ = image_->cacheKey();
    }
    return rendered_;
  }

  QScrollArea* area_;
  std::optional<QImage> image_;
  CaptureSettings settings_;
  QSizeF canvas_;
  double margin_ = 0;
  bool dropHighlight_ = false;
  QSizeF buttonSize_;
  QPointF dragOrigin_;
  QPoint scrollOrigin_;

  // Layers that outlive a frame while the user drags a slider: each is keyed by what it depends on.
  CanvasRenderCache cache_;
  QImage rendered_;
  double renderedRatio_ = 0;
  QSizeF renderedSize_;
  CaptureSettings renderedSettings_;
  qint64 renderedKey_ = 0;
};

PreviewArea::PreviewArea(QWidget* parent) : QScrollArea(parent), view_(new PreviewCanvasView(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignCenter);
  // The view keeps the size set by setGeometryFor; a resizable widget would be stretched to the
  // viewport instead.
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  // setWidget switches the view's background fill on, so turning it off has to come after this
  // call.
  setWidget(view_);
  // The column's backdrop shows through around the canvas.
  view_->setAutoFillBackground(false);
  setAutoFillBackground(false);

  importButton_ = new StyledButton(tr("Import Screenshot"), "photo.badge.plus", StyledButton::Style::whiteProminent,
                                   StyledButton::Size::large, view_);
  // Set before relayout, which places the button by its size hint, and that depends on the font.
  importButton_->setFont(fonts::headline());
  connect(importButton_, &QPushButton::clicked, this, &PreviewArea::importRequested);
  relayout();
}

// The button is visible only while the welcome canvas is, so it never covers a screenshot.
void PreviewArea::show(const std::optional<QImage>& image, const CaptureSettings& settings) {
  view_->setContent(image, settings);
  importButton_->setVisible(!image.has_value());
}

QRectF PreviewArea::canvasRect() const { return view_->canvasRect(); }

void PreviewArea::setDropHighlight(bool on) { view_->setDropHighlight(on); }

bool PreviewArea::dropHighlight() const { return view_->dropHighlight(); }

void PreviewArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void PreviewArea::relayout() {
  // The offered size is the whole column: no scroll bar ever takes room from it.
  const QSizeF offered = size();
  const QSizeF canvas = canvasSize(offered);
  const double margin = previewPadding(offered);
  const QSizeF buttonSize = importButton_->sizeHint();
  view_->setGeometryFor(canvas, margin, buttonSize);
  // The layout is in canvas coordinates, the button in view coordinates, hence the shift. A button
  // at (400, 536) with a margin of 50 lands at (450, 586).
  const QRectF button = layoutWelcomeCanvas(canvas, buttonSize).importButton.translated(margin, margin);
  // Widgets need whole coordinates; the aligned rectangle grows outwards, so the button is never
  // smaller than its hint.
  importButton_->setGeometry(button.toAlignedRect());
}

}  // namespace vantorel
