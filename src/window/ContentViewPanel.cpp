// The control panel: brand header, import, the four groups, export and remove.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "window/ContentView.h"
#include "composition/BrandGlyph.h"
#include "model/SettingControls.h"
#include "window/ControlGroupBox.h"
#include "watcher/ScreenshotWatcher.h"
#include "raster/ContinuousRoundedRect.h"
#include "widgets/Fonts.h"
#include "model/Formatting.h"
#include "raster/SoftShapes.h"
#include "widgets/MenuPicker.h"
#include "widgets/Palette.h"
#include "widgets/StepSlider.h"
#include "widgets/StyledButton.h"
#include "widgets/ToggleSwitch.h"

namespace vantorel {
namespace {

constexpr double glyphSide = 74;

// Soft layers are built for the device pixels a painter can reach. A widget's painter reaches its
// window's backing store, where a scrolled panel lies partly above the top, and a repaint after a
// scroll covers only a strip; drawn straight onto the widget, the logo's soft parts then came
// out cut. Both pieces of artwork are drawn once into pictures of their own, at the screen's
// ratio, and copied from there.
QImage paintedAtRatio(QSizeF size, double ratio, const std::function<void(QPainter&)>& paint) {
  QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter);
  return image;
}

class GlyphView : public QWidget {
 public:
  explicit GlyphView(QWidget* parent) : QWidget(parent) { setFixedSize(int(glyphSide), int(glyphSide)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double ratio = devicePixelRatioF();
    if (picture_.isNull() || picture_.devicePixelRatio() != ratio)
      picture_ = paintedAtRatio(size(), ratio, [this](QPainter& p) { BrandGlyph{}.paint(p, QRectF(rect())); });
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture_);
  }

 private:
  QImage picture_;
};

// The panel's content. It paints the logo's drop shadow beneath its children, because the shadow
// reaches past the logo's own bounds into the panel's padding.
class PanelContent : public QWidget {
 public:
  explicit PanelContent(QWidget* parent = nullptr) : QWidget(parent) {}
  void setShadowed(QWidget* glyph) { glyph_ = glyph; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!glyph_) return;
    const double ratio = devicePixelRatioF();
    // The shadow's blur (radius 18) fades out within 3.2 radii of the logo, moved 10 down.
    constexpr double reach = 60;
    const QPointF origin(-reach, -reach + shadowDrop);
    const QRectF area(QPointF(glyph_->mapTo(this, QPoint(0, 0))) + origin,
                      QSizeF(glyphSide + 2 * reach, glyphSide + 2 * reach));
    // A repaint elsewhere in the panel (a slider's row while it is dragged) leaves the shadow be.
    if (!event->region().intersects(area.toAlignedRect())) return;
    if (shadow_.isNull() || shadow_.devicePixelRatio() != ratio) {
      shadow_ = paintedAtRatio(area.size(), ratio, [&](QPainter& p) {
        p.translate(-origin);
        drawShadow(p, continuousRoundedRect(QRectF(0, 0, glyphSide, glyphSide), 24),
                   QColor::fromRgbF(0, 0, 0, 0.12f), 18, QPointF(0, shadowDrop));
      });
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), shadow_);
  }

 private:
  static constexpr double shadowDrop = 10;
  QWidget* glyph_ = nullptr;
  QImage shadow_;
};

}  // namespace

Binding<double> ContentView::settingsMember(double CaptureSettings::*member) {
  return {[this, member] { return state_.settings.*member; },
          [this, member](double v) { update([&](State& s) { s.settings.*member = v; }); }};
}

Binding<bool> ContentView::settingsMember(bool CaptureSettings::*member) {
  return {[this, member] { return state_.settings.*member; },
          [this, member](bool v) { update([&](State& s) { s.settings.*member = v; }); }};
}

ToggleSwitch* ContentView::toggle(const QString& title, Binding<bool> value) {
  auto* control = new ToggleSwitch(title);
  connect(control, &QAbstractButton::toggled, this, [set = value.set](bool on) { set(on); });
  toggles_.emplace_back(control, std::move(value));
  return control;
}

QWidget* ContentView::slider(const NumberControl& control) {
  const QString title = QString::fromUtf8(control.title);
  Binding<double> value = settingsMember(control.member);
  auto* row = new QWidget;
  row->setAccessibleName(title);
  auto* stack = new QVBoxLayout(row);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);

  auto* caption = new QHBoxLayout;
  caption->setContentsMargins(0, 0, 0, 0);
  auto* titleText = new QLabel(title, row);
  titleText->setTextFormat(Qt::PlainText);
  auto* valueText = new QLabel(row);
  valueText->setTextFormat(Qt::PlainText);
  palette::useSecondaryLabel(*valueText);
  // The system sans faces here set digits at equal widths, so the text does not jitter while dragging.
  // Sized once for the widest value the row can show: a label of fixed size asks for no layout
  // pass of the panel when its text changes, on every step of a drag.
  valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  int widest = 0;
  for (const double v : {control.lower, control.upper, -std::max(std::abs(control.lower), std::abs(control.upper))})
    widest = std::max(widest, valueText->fontMetrics().horizontalAdvance(formatNumber(v, control.fractionDigits)));
  valueText->setFixedSize(widest + 2, valueText->sizeHint().height());
  caption->addWidget(titleText);
  caption->addStretch();
  caption->addWidget(valueText);
  stack->addLayout(caption);

  auto* track = new StepSlider(control.lower, control.upper, control.step, row);
  track->setAccessibleName(title);
  stack->addWidget(track);
  // A drag from press to release, or a burst of key steps, is one undo step.
  connect(track, &StepSlider::valueChanged, this, [this, track, set = value.set](double v) {
    editSource_ = track;
    set(v);
    editSource_ = nullptr;
  });
  connect(track->slider(), &QSlider::sliderPressed, this, [this, track] { history_.beginGesture(track); });
  connect(track->slider(), &QSlider::sliderReleased, this, [this] { history_.endGesture(); });

  panel_.sliders.push_back({&control, valueText, track, std::move(value)});
  return row;
}

QWidget* ContentView::brandHeader() {
  auto* header = new QWidget;
  auto* stack = new QVBoxLayout(header);
  // Starts where the cards' and buttons' visible edges do.
  stack->setContentsMargins(palette::focusMargin, 0, 0, 4);
  stack->setSpacing(14);
  auto* glyph = new GlyphView(header);
  glyph->setObjectName("brandGlyph");
  stack->addWidget(glyph, 0, Qt::AlignLeft);

  auto* text = new QVBoxLayout;
  text->setSpacing(5);
  auto* title = new QLabel(tr("Kelvessa"), header);
  title->setFont(fonts::roundedTitle(28));
  auto* tagline = new QLabel(tr("Compose, polish, export."), header);
  tagline->setFont(fonts::callout());
  palette::useSecondaryLabel(*tagline);
  text->addWidget(title);
  text->addWidget(tagline);
  stack->addLayout(text);
  return header;
}

QWidget* ContentView::controlPanel() {
  auto* content = new PanelContent;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(18);

  QWidget* header = brandHeader();
  content->setShadowed(header->findChild<QWidget*>("brandGlyph"));
  stack->addWidget(header);

  panel_.importButton = new StyledButton(tr("Import Screenshot"), "photo.on.rectangle.angled",
                                         StyledButton::Style::prominent, StyledButton::Size::large);
  panel_.importButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(panel_.importButton, &QPushButton::clicked, this,
          [this] { update([](State& s) { s.showingImporter = true; }); });
  stack->addWidget(panel_.importButton);

  QStringList presetTitles;
  for (CanvasPreset preset : allCanvasPresets) presetTitles << title(preset);
  panel_.presetPicker = new MenuPicker(tr("Preset"), presetTitles);
  connect(panel_.presetPicker, &MenuPicker::activated, this, [this](int index) {
    update([index](State& s) { s.selectedPreset = allCanvasPresets[size_t(index)]; });
  });
  panel_.lightBloom = toggle(tr("Light bloom"), settingsMember(&CaptureSettings::glassHighlight));
  stack->addWidget(new ControlGroupBox("Background", "paintpalette", {panel_.presetPicker, panel_.lightBloom}));

  std::vector<QWidget*> rows;
  for (const NumberControl& control : numberControls) rows.push_back(slider(control));
  stack->addWidget(new ControlGroupBox("Composition", "rectangle.inset.filled", rows));

  panel_.border = toggle(tr("Border"), settingsMember(&CaptureSettings::showBorder));
  panel_.titleBar = toggle(tr("Title bar"), settingsMember(&CaptureSettings::showTopBar));
  stack->addWidget(new ControlGroupBox("Frame", "macwindow", {panel_.border, panel_.titleBar}));

  // The switch shows the watcher's real state: it only asks, and start()/stop() answer.
  panel_.autoImport = toggle(tr("Auto-import screenshots"),
                             {[this] { return screenshotWatcher_->isRunning(); },
                              [this](bool on) {
                                if (on) screenshotWatcher_->start();
                                else screenshotWatcher_->stop();
                                apply();
                              }});
  auto* caption = new QLabel(tr("Uses the system screenshot flow and watches your Desktop for new screenshot files."));
  caption->setWordWrap(true);
  caption->setFont(fonts::footnote());
  palette::useSecondaryLabel(*caption);
  panel_.takeScreenshot = screenshotButton();
  stack->addWidget(new ControlGroupBox("Capture", "camera.viewfinder", {panel_.autoImport, caption, panel_.takeScreenshot}));

  panel_.exportButton = new StyledButton(tr("Export PNG"), "square.and.arrow.down", StyledButton::Style::bordered,
                                         StyledButton::Size::large);
  panel_.exportButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(panel_.exportButton, &QPushButton::clicked, this, [this] { exportPNG(); });
  stack->addWidget(panel_.exportButton);

  panel_.removeButton = new StyledButton(tr("Remove Screenshot"), "trash", StyledButton::Style::borderless,
                                         StyledButton::Size::regular);
  panel_.removeButton->setDestructive(true);
  panel_.removeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(panel_.removeButton, &QPushButton::clicked, this, [this] { removeScreenshot(); });
  stack->addWidget(panel_.removeButton);

  stack->addStretch();
  return content;
}

}  // namespace vantorel
