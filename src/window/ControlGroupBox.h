#pragma once
// A titled card framing one group of the control panel's controls: symbol and title, then the
// controls one below the other, on a translucent rounded card with a faint light outline.
#include <vector>

#include <QWidget>

namespace vantorel {

class ControlGroupBox : public QWidget {
  Q_OBJECT
 public:
  // title is shown verbatim; content is laid out top to bottom, in order, and owned by the box.
  ControlGroupBox(const QString& title, const QString& systemImage, const std::vector<QWidget*>& content,
                  QWidget* parent = nullptr);

  const QString& title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
};

}  // namespace vantorel
