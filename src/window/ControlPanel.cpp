// The control panel: brand header, import, the four groups, export and remove. Its texts keep
// the window's translation context, where the shipped translations have them.
#include "window/ControlPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "composition/BrandGlyph.h"
#include "model/SettingControls.h"
#include "window/ControlGroupBox.h"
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

// The logo's drop shadow falls this far down.
constexpr double shadowDrop = 10;

}  // namespace

ControlPanel::ControlPanel(QWidget* parent) : QWidget(parent) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(18);

  QWidget* header = brandHeader();
  glyph_ = header->findChild<QWidget*>("brandGlyph");
  stack->addWidget(header);

  widgets_.importButton = new StyledButton(QCoreApplication::translate("vantorel::ContentView", "Import Screenshot"),
                                           "photo.on.rectangle.angled", StyledButton::Style::prominent,
                                           StyledButton::Size::large);
  widgets_.importButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(widgets_.importButton, &QPushButton::clicked, this, [this] { emit actionRequested(action::RequestImport{}); });
  stack->addWidget(widgets_.importButton);

  QStringList presetTitles;
  for (CanvasPreset preset : allCanvasPresets) presetTitles << title(preset);
  widgets_.presetPicker = new MenuPicker(QCoreApplication::translate("vantorel::ContentView", "Preset"), presetTitles);
  connect(widgets_.presetPicker, &MenuPicker::activated, this,
          [this](int index) { emit actionRequested(action::ChoosePreset{allCanvasPresets[size_t(index)]}); });
  widgets_.lightBloom =
      settingToggle(QCoreApplication::translate("vantorel::ContentView", "Light bloom"), &CaptureSettings::glassHighlight);
  stack->addWidget(new ControlGroupBox("Background", "paintpalette", {widgets_.presetPicker, widgets_.lightBloom}));

  std::vector<QWidget*> rows;
  for (size_t row = 0; row < numberControls.size(); ++row) rows.push_back(slider(row));
  stack->addWidget(new ControlGroupBox("Composition", "rectangle.inset.filled", rows));

  widgets_.border = settingToggle(QCoreApplication::translate("vantorel::ContentView", "Border"), &CaptureSettings::showBorder);
  widgets_.titleBar =
      settingToggle(QCoreApplication::translate("vantorel::ContentView", "Title bar"), &CaptureSettings::showTopBar);
  stack->addWidget(new ControlGroupBox("Frame", "macwindow", {widgets_.border, widgets_.titleBar}));

  // The switch shows the watcher's real state: it only asks, and the window shows the answer.
  widgets_.autoImport = new ToggleSwitch(QCoreApplication::translate("vantorel::ContentView", "Auto-import screenshots"));
  connect(widgets_.autoImport, &QAbstractButton::toggled, this, &ControlPanel::autoImportToggled);
  auto* caption = new QLabel(QCoreApplication::translate(
      "vantorel::ContentView", "Uses the system screenshot flow and watches your Desktop for new screenshot files."));
  caption->setWordWrap(true);
  caption->setFont(fonts::footnote());
  palette::useSecondaryLabel(*caption);
  widgets_.takeScreenshot = new StyledButton(QCoreApplication::translate("vantorel::ContentView", "Take Screenshot"),
                                             "camera.viewfinder", StyledButton::Style::bordered,
                                             StyledButton::Size::regular);
  widgets_.takeScreenshot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(widgets_.takeScreenshot, &QPushButton::clicked, this, &ControlPanel::takeScreenshotRequested);
  stack->addWidget(
      new ControlGroupBox("Capture", "camera.viewfinder", {widgets_.autoImport, caption, widgets_.takeScreenshot}));

  widgets_.exportButton = new StyledButton(QCoreApplication::translate("vantorel::ContentView", "Export PNG"),
                                           "square.and.arrow.down", StyledButton::Style::bordered,
                                           StyledButton::Size::large);
  widgets_.exportButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(widgets_.exportButton, &QPushButton::clicked, this, &ControlPanel::exportRequested);
  stack->addWidget(widgets_.exportButton);

  widgets_.removeButton = new StyledButton(QCoreApplication::translate("vantorel::ContentView", "Remove Screenshot"),
                                           "trash", StyledButton::Style::borderless, StyledButton::Size::regular);
  widgets_.removeButton->setDestructive(true);
  widgets_.removeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(widgets_.removeButton, &QPushButton::clicked, this, &ControlPanel::removeRequested);
  stack->addWidget(widgets_.removeButton);

  stack->addStretch();
}

void ControlPanel::showState(const DocumentState& state, const Capture& capture) {
  const bool loaded = state.sourceImage.has_value();
  {
    const QSignalBlocker blocker(widgets_.importButton);
    widgets_.importButton->setText(loaded ? QCoreApplication::translate("vantorel::ContentView", "Replace Screenshot")
                                          : QCoreApplication::translate("vantorel::ContentView", "Import Screenshot"));
  }
  widgets_.exportButton->setEnabled(loaded);
  widgets_.removeButton->setVisible(loaded);

  shown_ = state.settings;
  widgets_.presetPicker->setCurrentIndex(static_cast<int>(state.selectedPreset));
  for (auto& row : widgets_.sliders) {
    const double value = state.settings.*row.control->member;
    row.slider->setValue(value);
    // Only the row whose value moved repaints: every row is pushed on every change.
    const QString text = formatNumber(value, row.control->fractionDigits);
    if (row.valueText->text() != text) row.valueText->setText(text);
  }
  for (auto& [control, member] : settingToggles_) {
    const QSignalBlocker blocker(control);
    control->setChecked(state.settings.*member);
  }
  {
    const QSignalBlocker blocker(widgets_.autoImport);
    widgets_.autoImport->setChecked(capture.autoImporting);
  }
  // Disabled, never hidden, while no portal offers screenshots: the command is there to be found.
  widgets_.takeScreenshot->setEnabled(capture.screenshotsAvailable);
}

ToggleSwitch* ControlPanel::settingToggle(const QString& title, bool CaptureSettings::*member) {
  auto* control = new ToggleSwitch(title);
  connect(control, &QAbstractButton::toggled, this,
          [this, member](bool on) { emit actionRequested(action::SetToggle{member, on}); });
  settingToggles_.emplace_back(control, member);
  return control;
}

QWidget* ControlPanel::slider(size_t index) {
  const NumberControl& control = numberControls[index];
  const QString title = QString::fromUtf8(control.title);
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
  auto set = [this, index](double v) { emit actionRequested(action::SetNumber{index, v}); };
  connect(track, &StepSlider::valueChanged, this, set);
  // A drag from press to release is one undo step.
  connect(track->slider(), &QSlider::sliderPressed, this,
          [this, index] { emit actionRequested(action::BeginSliderGesture{index}); });
  connect(track->slider(), &QSlider::sliderReleased, this, [this] { emit actionRequested(action::EndSliderGesture{}); });

  widgets_.sliders.push_back({&control, valueText, track, {[this, &control] { return shown_.*control.member; }, set}});
  return row;
}

QWidget* ControlPanel::brandHeader() {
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
  auto* title = new QLabel(QCoreApplication::translate("vantorel::ContentView", "Kelvessa"), header);
  title->setFont(fonts::roundedTitle(28));
  auto* tagline = new QLabel(QCoreApplication::translate("vantorel::ContentView", "Compose, polish, export."), header);
  tagline->setFont(fonts::callout());
  palette::useSecondaryLabel(*tagline);
  text->addWidget(title);
  text->addWidget(tagline);
  stack->addLayout(text);
  return header;
}

// The logo's drop shadow, beneath the children, because it reaches past the logo's own bounds
// into the panel's padding.
void ControlPanel::paintEvent(QPaintEvent* event) {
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
      drawShadow(p, continuousRoundedRect(QRectF(0, 0, glyphSide, glyphSide), 24), QColor::fromRgbF(0, 0, 0, 0.12f), 18,
                 QPointF(0, shadowDrop));
    });
  }
  QPainter painter(this);
  painter.drawImage(area.topLeft(), shadow_);
}

}  // namespace vantorel
