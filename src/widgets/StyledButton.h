#pragma once
// Push buttons in the toolkit's styles: filled accent ("prominent"), bordered, borderless, and a
// white-filled prominent variant; in regular or large size; with one of our symbols before the
// title, drawn in the title's colour. The accessible name is the title (Qt's button interface
// reads the current text, so it follows every setText).
#include <QPushButton>

namespace vantorel {

class FocusHoverTracker;

class StyledButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Style { prominent, bordered, borderless, whiteProminent };
  enum class Size { regular, large };

  StyledButton(const QString& title, const QString& symbol, Style style, Size size, QWidget* parent = nullptr);

  // A destructive role: drawn in the destructive (red) text colour.
  void setDestructive(bool destructive);
  void setSymbol(const QString& symbol);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor contentColor() const;
  QRectF bezelRect() const;
  double cornerRadius() const;
  int iconSize() const;

  Style style_;
  Size size_;
  QString symbol_;
  bool destructive_ = false;
  FocusHoverTracker* focus_;
};

}  // namespace vantorel
