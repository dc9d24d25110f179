#pragma once
// The focus ring that keyboard focus draws around a control, the rule for when it shows, and the
// one piece of focus and hover bookkeeping every self-drawn control shares.
#include <QObject>
#include <Qt>

class QPainter;
class QRectF;
class QWidget;

namespace vantorel {

// Focus that arrives from the keyboard shows a ring; focus from a click does not, as on every
// modern desktop, so clicking a control does not leave a halo behind.
[[nodiscard]] bool showsFocusRing(Qt::FocusReason reason);

// Draws the ring just outside a bezel of the given rectangle and corner radius (a radius of half
// the shorter side gives a capsule or a circle).
void paintFocusRing(QPainter& painter, const QRectF& bezel, double radius);

// Watches one control's focus and pointer: repaints it when the pointer enters or leaves and when
// focus comes or goes, and remembers whether its focus came from the keyboard. Switching windows
// away and back keeps what the focus was, so a ring does not vanish on a round trip. A child of
// the control, so it lives exactly as long as the control.
class FocusHoverTracker : public QObject {
 public:
  explicit FocusHoverTracker(QWidget* control);
  // The control has focus, and that focus came from the keyboard.
  [[nodiscard]] bool showsRing() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* control_;
  bool keyboardFocus_ = false;
};

}  // namespace vantorel
