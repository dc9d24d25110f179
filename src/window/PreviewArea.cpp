#include "window/PreviewArea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTransform>
#include <functional>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "window/PreviewGeometry.h"
#include "composition/ExportRendering.h"
#include "composition/ScreenshotCanvas.h"
#include "composition/WelcomeCanvas.h"
#include "composition/WelcomePictureCache.h"
#include "raster/ContinuousRoundedRect.h"
#include "widgets/Fonts.h"
#include "raster/FrameOverBackdrop.h"
#include "widgets/Palette.h"
#include "widgets/StyledButton.h"

namespace vantorel {

// The scrolled content: canvas plus its margin on every side. Paints the canvas; a drag on it
// scrolls, since no scroll bar is ever shown.
class PreviewCanvasView : public QWidget {
 public:
  // It paints every pixel itself, the column's backdrop around the canvas included, so nothing
  // beneath it is painted first only to be covered by the frame.
  explicit PreviewCanvasView(QScrollArea* area) : QWidget(area), area_(area) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
  }

  void setContent(const std::optional<QImage>& image, const CaptureSettings& settings, bool asExported) {
    image_ = image;
    settings_ = settings;
    asExported_ = asExported;
    // Only the canvas shows the state; the margin around it stays as it is.
    update(canvasRect().toAlignedRect());
  }
  void setDragOutHandler(std::function<void()> handler) { dragOut_ = std::move(handler); }

  // Whether p (in this widget's points) lies on the tilted card, where a drag takes the picture out.
  bool cardContains(QPointF p) const {
    if (!image_) return false;
    const QSizeF layoutSize = asExported_ ? exportCanvasSize : canvas_;
    const ScreenshotCanvasLayout layout = layoutScreenshotCanvas(layoutSize, image_->size(), settings_);
    QTransform toView;
    toView.translate(margin_, margin_);
    toView.scale(canvas_.width() / layoutSize.width(), canvas_.height() / layoutSize.height());
    toView.translate(layout.cardCentre.x(), layout.cardCentre.y());
    toView.rotate(settings_.rotation);
    toView.translate(-layout.cardCentre.x(), -layout.cardCentre.y());
    return layout.card.contains(toView.inverted().map(p));
  }
  void setGeometryFor(QSizeF canvas, double margin, QSizeF buttonSize) {
    canvas_ = canvas;
    margin_ = margin;
    buttonSize_ = buttonSize;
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
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor backdrop = palette().color(QPalette::Window);
    // Device pixels per point of what is painted on: the window's backing store, or an image of
    // another ratio when the view is grabbed.
    const QTransform device = painter.deviceTransform();
    const double ratio = std::hypot(device.m11(), device.m12());
    if (image_ && ratio > 0) {
      // On whole device pixels the frame is a plain copy: no resampling, no blur. The widget's own
      // place in the window may fall between device pixels at a fractional ratio (1.25, 1.5), so
      // the frame is placed in device space, one frame pixel on one device pixel.
      const QPointF at = device.map(canvasRect().topLeft());
      const QPoint frameAt(int(std::lround(at.x())), int(std::lround(at.y())));
      // The device pixels this paint may touch: the engine's own clip, else the event's region.
      QRegion region = painter.paintEngine()->systemClip();
      if (region.isEmpty())
        for (const QRect& r : event->region()) region += device.mapRect(QRectF(r)).toAlignedRect();
      QPaintDevice* target = painter.paintEngine()->paintDevice();
      QImage* shown = target && target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
      if (shown && renderInPlace(*shown, region, frameAt, ratio, backdrop.rgba())) {
        if (dropHighlight_) paintDropHighlight(painter);
        return;
      }
      const QImage& frame = renderedCanvas(ratio);
      const QRect frameRect(frameAt, frame.size());
      const bool copied = shown && paintFrameOverBackdrop(*shown, region, frame, frameRect.topLeft(), backdrop.rgba());
      if (!copied) {
        painter.save();
        painter.setWorldTransform(device.inverted() * painter.worldTransform());
        // The backdrop goes only where the frame does not cover it: the margin, and the frame's
        // edges and rounded corners, which are not opaque.
        QRegion uncovered = region - opaqueCore(frame).translated(frameRect.topLeft());
        for (const QRect& r : uncovered) painter.fillRect(r, backdrop);
        painter.drawImage(frameRect, frame, frame.rect());  // pixel for pixel, whatever its own ratio says
        painter.restore();
      }
    } else {
      for (const QRect& r : event->region()) painter.fillRect(r, backdrop);
      if (!image_) {
        painter.translate(canvasRect().topLeft());
        WelcomeCanvas{settings_}.paint(painter, canvas_, buttonSize_, welcomeCache_);
        painter.resetTransform();
      }
    }
    if (dropHighlight_) paintDropHighlight(painter);
  }

  // An accent wash and a dashed outline over the canvas: the drop lands here.
  void paintDropHighlight(QPainter& painter) {
    const QColor accent = palette::accent();
    const QPainterPath outline = continuousRoundedRect(canvasRect().adjusted(-6, -6, 6, 6), 34);
    QColor wash = accent;
    wash.setAlphaF(0.12f);
    painter.fillPath(outline, wash);
    QPen pen(accent, 3, Qt::DashLine, Qt::RoundCap);
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.drawPath(outline);
  }

  // A press on the card that moves past the drag distance takes the picture out; anywhere else a
  // drag scrolls, since no scroll bar is ever shown.
  void mousePressEvent(QMouseEvent* event) override {
    dragOrigin_ = event->globalPosition();
    scrollOrigin_ = {area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value()};
    pressedOnCard_ = event->button() == Qt::LeftButton && dragOut_ && cardContains(event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF delta = event->globalPosition() - dragOrigin_;
    if (pressedOnCard_) {
      if (delta.manhattanLength() < QApplication::startDragDistance()) return;
      pressedOnCard_ = false;
      dragOut_();
      return;
    }
    area_->horizontalScrollBar()->setValue(scrollOrigin_.x() - int(delta.x()));
    area_->verticalScrollBar()->setValue(scrollOrigin_.y() - int(delta.y()));
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressedOnCard_ = false; }

 private:
  static int renderThreads() { return std::clamp(QThread::idealThreadCount(), 1, 4); }
  // Whether the state differs from the one last rendered.
  bool changedSinceRender(double ratio) const {
    return renderedRatio_ != ratio || renderedSize_ != canvas_ || renderedSettings_ != settings_ ||
           renderedKey_ != image_->cacheKey() || renderedAsExported_ != asExported_;
  }
  void noteRendered(double ratio) {
    renderedAsExported_ = asExported_;
    renderedRatio_ = ratio;
    renderedSize_ = canvas_;
    renderedSettings_ = settings_;
    renderedKey_ = image_->cacheKey();
  }

  // A change of state repaints the whole canvas: the frame is rendered straight into the pixels
  // painted on, with no canvas-sized buffer of its own to fill and then copy (at ratio 2, 14 MB
  // more written and read per frame, and a second such buffer crowding the cache), its corners
  // laid over the backdrop as it goes. Only when the paint covers the whole frame, inside the
  // target, since every pixel of it is written.
  bool renderInPlace(QImage& target, const QRegion& region, QPoint at, double ratio, QRgb backdrop) {
    if (!rendered_.isNull() && !changedSinceRender(ratio)) return false;  // a copy of the kept frame is cheaper
    if (qAlpha(backdrop) != 255) return false;
    const ScreenshotCanvas composition(*image_, settings_);
    const QSizeF layoutSize = asExported_ ? exportCanvasSize : canvas_;
    const double scale = asExported_ ? ratio * canvas_.width() / exportCanvasSize.width() : ratio;
    const QRect frameRect(at, ScreenshotCanvas::framePixels(layoutSize, scale));
    if (frameRect.isEmpty() || !(QRegion(frameRect) - region).isEmpty()) return false;
    std::optional<QImage> area = frameArea(target, frameRect);
    if (!area) return false;
    rendered_ = QImage();  // its buffer goes back to the cache; a repaint without a change renders again
    if (!composition.renderInto(*area, layoutSize, scale, renderThreads(), asExported_ ? &exportCache_ : &cache_, backdrop))
      return false;
    noteRendered(ratio);
    return fillBackdropAround(target, region, frameRect, backdrop);
  }

  // Scrolling repaints without any change of state; only a change re-renders.
  const QImage& renderedCanvas(double ratio) {
    if (rendered_.isNull() || changedSinceRender(ratio)) {
      const int threads = renderThreads();
      rendered_ = QImage();  // the cache paints the same buffer again rather than a second one
      if (asExported_) {
        // Its own cache: the export-sized layers stay while a slider moves.
        rendered_ = renderAsExported(ScreenshotCanvas(*image_, settings_), canvas_, ratio, threads, &exportCache_);
      } else {
        rendered_ = ScreenshotCanvas(*image_, settings_).render(canvas_, ratio, threads, &cache_);
      }
      noteRendered(ratio);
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
  bool asExported_ = false;
  QPointF dragOrigin_;
  QPoint scrollOrigin_;
  bool pressedOnCard_ = false;
  std::function<void()> dragOut_;

  // Layers that outlive a frame while the user drags a slider: each is keyed by what it depends on.
  CanvasRenderCache cache_{CanvasRenderCache::Use::preview};
  CanvasRenderCache exportCache_;  // the export-sized layers of Preview as Exported
  WelcomePictureCache welcomeCache_;  // the welcome canvas's finished picture while Empty
  QImage rendered_;
  double renderedRatio_ = 0;
  QSizeF renderedSize_;
  CaptureSettings renderedSettings_;
  qint64 renderedKey_ = 0;
  bool renderedAsExported_ = false;
};

QImage renderAsExported(const ScreenshotCanvas& composition, QSizeF canvas, double ratio, int threads,
                        CanvasRenderCache* cache) {
  // The export's layout rendered straight at the size the canvas covers on screen: the renderer
  // draws any scale, below one pixel per point too, so nothing export-sized is made and averaged.
  const double scale = ratio * canvas.width() / exportCanvasSize.width();
  QImage shown = composition.render(exportCanvasSize, scale, threads, cache);
  shown.setDevicePixelRatio(ratio);
  return shown;
}

PreviewArea::PreviewArea(QWidget* parent) : QScrollArea(parent), view_(new PreviewCanvasView(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignCenter);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  setWidget(view_);
  // The column's backdrop shows through around the canvas.
  view_->setAutoFillBackground(false);
  setAutoFillBackground(false);

  importButton_ = new StyledButton(tr("Import Screenshot"), "photo.badge.plus", StyledButton::Style::whiteProminent,
                                   StyledButton::Size::large, view_);
  importButton_->setFont(fonts::headline());
  connect(importButton_, &QPushButton::clicked, this, &PreviewArea::importRequested);
  view_->setDragOutHandler([this] { emit dragOutRequested(); });
  relayout();
}

void PreviewArea::show(const std::optional<QImage>& image, const CaptureSettings& settings, bool asExported) {
  view_->setContent(image, settings, asExported);
  importButton_->setVisible(!image.has_value());
}

QRectF PreviewArea::canvasRect() const { return view_->canvasRect(); }

bool PreviewArea::cardContains(QPointF p) const { return view_->cardContains(p); }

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
  const QRectF button = layoutWelcomeCanvas(canvas, buttonSize).importButton.translated(margin, margin);
  importButton_->setGeometry(button.toAlignedRect());
}

}  // namespace vantorel
