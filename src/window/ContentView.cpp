#include "window/ContentView.h"

#include <QAction>
#include <QMimeData>
#include <QLockFile>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QWindow>

#include "window/PNGDocument.h"
#include "window/PreviewArea.h"
#include "window/WindowPlacement.h"
#include "watcher/ScreenshotWatcher.h"
#include "portal/ScreenshotPortal.h"
#include "widgets/Symbols.h"

namespace vantorel {

const Color& ContentView::appCanvas() {
  static const Color color{0.955, 0.958, 0.965, 1};
  return color;
}

ContentView::ContentView(std::unique_ptr<FileDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      screenshotWatcher_(new ScreenshotWatcher(this)),
      screenshotPortal_(new ScreenshotPortal(ScreenshotPortal::SessionBusLater{}, this)) {
  setWindowTitle(tr("Kelvessa"));

  auto* toolbar = addToolBar(tr("Toolbar"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  const QColor label = palette().color(QPalette::WindowText);
  toolbarImport_ = toolbar->addAction(symbolIcon("photo.badge.plus", label), tr("Import"));
  toolbarExport_ = toolbar->addAction(symbolIcon("square.and.arrow.down", label), tr("Export"));
  connect(toolbarImport_, &QAction::triggered, this, [this] { dispatch(action::RequestImport{}); });
  connect(toolbarExport_, &QAction::triggered, this, [this] { exportPNG(); });

  // Tab reaches the toolbar's buttons like every other control.
  for (QAction* action : {toolbarImport_, toolbarExport_}) toolbar->widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
  // The overflow button of a narrow toolbar would otherwise be a nameless check box to
  // assistive tools, present even while hidden.
  if (auto* overflow = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    overflow->setAccessibleName(tr("More Toolbar Items"));
  setAcceptDrops(true);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setChildrenCollapsible(false);
  split->setHandleWidth(1);

  auto* sidebar = new QScrollArea(split);
  sidebar->setFrameShape(QFrame::NoFrame);
  sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sidebar->setWidgetResizable(true);
  controlPanel_ = new ControlPanel;
  connect(controlPanel_, &ControlPanel::actionRequested, this, &ContentView::dispatch);
  connect(controlPanel_, &ControlPanel::exportRequested, this, &ContentView::exportPNG);
  connect(controlPanel_, &ControlPanel::removeRequested, this, &ContentView::removeScreenshot);
  connect(controlPanel_, &ControlPanel::autoImportToggled, this, &ContentView::setAutoImport);
  connect(controlPanel_, &ControlPanel::takeScreenshotRequested, this, &ContentView::takeScreenshot);
  sidebar->setWidget(controlPanel_);
  sidebar->setMinimumWidth(300);
  // Tab moves through the controls, and the sidebar scrolls to each; the scroll area itself is no
  // stop of its own.
  sidebar->setFocusPolicy(Qt::NoFocus);
  sidebar->setAccessibleName(tr("Controls"));
  // A slim, quiet scroll indicator that does not crowd the controls.
  sidebar->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 70); border-radius: 3px; min-height: 32px; }"
      "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 110); }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
  // The sidebar's material has only the window behind it: a light translucent fill.
  QPalette sidebarPalette = sidebar->palette();
  sidebarPalette.setColor(QPalette::Window, QColor::fromRgbF(0.925f, 0.93f, 0.94f));
  sidebar->setPalette(sidebarPalette);
  sidebar->setAutoFillBackground(true);
  sidebar->viewport()->setAutoFillBackground(false);

  auto* detail = new QWidget(split);
  QPalette detailPalette = detail->palette();
  detailPalette.setColor(QPalette::Window, appCanvas().toQColor());
  detail->setPalette(detailPalette);
  detail->setAutoFillBackground(true);
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  previewArea_ = new PreviewArea(detail);
  previewArea_->setFocusPolicy(Qt::NoFocus);
  previewArea_->setAccessibleName(tr("Preview"));
  detailLayout->addWidget(previewArea_);
  connect(previewArea_, &PreviewArea::dragOutRequested, this, &ContentView::startDragOut);
  connect(previewArea_, &PreviewArea::importRequested, this, [this] { dispatch(action::RequestImport{}); });

  split->addWidget(sidebar);
  split->addWidget(detail);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({320, 1000});
  setCentralWidget(split);

  // The window observes its watcher: every assignment re-applies; each image is adopted.
  connect(screenshotWatcher_, &ScreenshotWatcher::isRunningChanged, this, [this] { apply(); });
  connect(screenshotWatcher_, &ScreenshotWatcher::latestImageChanged, this,
          [this](const QImage& image) { dispatch(action::AdoptScreenshot{image}); });

  connectScreenshotPortal();
  buildMenuBar();
  resize(preferredWindowSize);
  apply();
}

ContentView::~ContentView() = default;  // the drag folder goes with the window

namespace {
// The frame a window manager put around the last window shown; a guess before any was. Most
// decorations are a title bar and a thin border.
QMargins& knownFrame() {
  static QMargins frame(1, 32, 1, 1);
  return frame;
}
}  // namespace

void ContentView::placeOnScreen(QScreen* screen, const QWidget* from) {
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QSize minimum = minimumSizeHint().expandedTo(minimumSize());
  QRect client = initialWindowGeometry(available, knownFrame(), minimum);
  if (from) {
    // A step below and right of the other window, shorter and narrower where the screen ends,
    // so the new window never hides exactly behind or in front of it.
    const QRect room = available.marginsRemoved(knownFrame());
    const QRect cascaded = QRect(from->geometry().topLeft() + QPoint(28, 28), client.size()) & room;
    if (cascaded.width() >= minimum.width() && cascaded.height() >= minimum.height()) client = cascaded;
  }
  setGeometry(client);
  placedOn_ = screen;
  placedSize_ = client.size();
}

// Once mapped, the window knows its real frame: a taller title bar than guessed would push the
// bottom off a small screen, so the placement is done again with it, once.
void ContentView::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (!placedOn_ || !isVisible() || !windowHandle()) return;
  // A window the user or the window manager has resized, maximised or made full screen in the
  // meantime is where they want it: placing it again would undo that.
  if (size() != placedSize_ || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    placedOn_ = nullptr;
    return;
  }
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  QScreen* screen = std::exchange(placedOn_, nullptr);
  const bool changed = frame != knownFrame();
  knownFrame() = frame;
  if (changed && !screen->availableGeometry().contains(frameGeometry())) {
    setGeometry(initialWindowGeometry(screen->availableGeometry(), frame, minimumSizeHint().expandedTo(minimumSize())));
  }
}

void ContentView::dispatch(const DocumentAction& action) {
  const std::vector<DocumentEffect> effects = document_.dispatch(action, EditHistory::Clock::now());
  apply();
  for (const DocumentEffect& effect : effects) runEffect(effect);
}

void ContentView::undo() { dispatch(action::Undo{}); }

void ContentView::redo() { dispatch(action::Redo{}); }

void ContentView::apply() {
  const State& state = document_.state();
  toolbarExport_->setEnabled(state.sourceImage.has_value());
  controlPanel_->showState(state, {.autoImporting = screenshotWatcher_->isRunning(),
                                   .screenshotsAvailable = screenshotPortal_->isAvailable()});
  previewArea_->show(state.sourceImage, state.settings, state.previewAsExported);
  applyToActions();
}

void ContentView::runEffect(const DocumentEffect& effect) {
  if (std::holds_alternative<effect::PresentOpenDialog>(effect)) presentOpenDialog();
  if (std::holds_alternative<effect::PresentSaveDialog>(effect)) presentSaveDialog();
}

void ContentView::presentOpenDialog() {
  const auto result = dialogs_->chooseImageToOpen(this);
  dispatch(action::DismissImporter{});
  importImage(result);
}

void ContentView::presentSaveDialog() {
  const QString folder = !lastExportFolder_.isEmpty() && QFileInfo(lastExportFolder_).isDir() ? lastExportFolder_
                                                                                              : defaultExportFolder();
  const auto chosen = dialogs_->chooseSaveDestination(this, QDir(folder).filePath(QStringLiteral("vantorel-export.png")));
  dispatch(action::DismissExporter{});
  if (!chosen) return;
  // The bytes are PNG whatever the name says, so the name says PNG too.
  const QString destination = withPngExtension(*chosen);
  lastExportFolder_ = QFileInfo(destination).absolutePath();
  // A failed write is silent and leaves whatever was at the destination untouched.
  (void)PNGDocument{document_.state().exportPicture}.write(destination);
}

}  // namespace vantorel
