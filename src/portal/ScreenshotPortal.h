#pragma once
// Screenshots through the desktop portal: on Wayland the only way an application may have one,
// and the desktop's own screenshot flow on X11 too. Everything is asynchronous: a request
// returns at once and a signal answers later, so the window keeps drawing meanwhile.
#include <chrono>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace vantorel {

class ScreenshotPortal : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { taken, cancelled, failed };

  // With no bus the portal is never available and every request fails.
  explicit ScreenshotPortal(std::optional<QDBusConnection> bus = sessionBus(), QObject* parent = nullptr);
  // On the session's bus, looked up and connected on the event loop's next turn rather than
  // now, so that a window can be shown before it waits on the bus. Nothing is lost meanwhile:
  // the portal is unavailable until the bus answers the first probe either way.
  struct SessionBusLater {};
  explicit ScreenshotPortal(SessionBusLater, QObject* parent = nullptr);
  ~ScreenshotPortal() override;

  // The session's bus when it has one. Never launches a bus of its own: without an address or
  // the runtime folder's bus socket there is none.
  [[nodiscard]] static std::optional<QDBusConnection> sessionBus();

  // A portal that offers screenshots answers on the bus; follows the portal coming and going.
  bool isAvailable() const { return available_; }
  bool isPending() const { return pending_; }
  // The Request object whose Response is awaited: the handle token's path until the call's reply
  // names another.
  const QString& requestPath() const { return requestPath_; }

  // Asks for an interactive screenshot. parentWindow is the portal's window identifier ("" when
  // there is none to give, see parentWindowIdentifier). A request still pending is closed: only
  // the newest is answered.
  void requestScreenshot(const QString& parentWindow = {});

  // callTimeout bounds the portal's reply to the call itself; responseTimeout the whole request,
  // the user's time in the portal's own dialog included.
  void setTimeouts(std::chrono::milliseconds callTimeout, std::chrono::milliseconds responseTimeout);

  // The portal's identifier of a top-level window on the named Qt platform: X11 windows are
  // named by their id; Wayland would need an exported surface handle, so none is given.
  [[nodiscard]] static QString parentWindowIdentifier(const QString& platformName, quintptr windowId);

 signals:
  void availabilityChanged(bool available);
  // Once for every request that was not closed by a newer one; file is the local file the portal
  // wrote, when taken.
  void finished(vantorel::ScreenshotPortal::Outcome outcome, const QString& file);

 private slots:
  void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

 private:
  explicit ScreenshotPortal(QObject* parent);
  void attach(std::optional<QDBusConnection> bus);
  void probe();
  void setAvailable(bool available);
  void onCallReply(QDBusPendingCallWatcher* call);
  void watchRequest(const QString& path);
  void unwatchRequest();
  void closeRequest();
  void finish(Outcome outcome, const QString& file = {});

  std::optional<QDBusConnection> bus_;
  QDBusServiceWatcher* serviceWatcher_ = nullptr;
  bool available_ = false;
  int probeGeneration_ = 0;

  bool pending_ = false;
  QString requestPath_;          // the Request object whose Response is awaited
  QDBusPendingCallWatcher* call_ = nullptr;
  QTimer responseTimer_;
  std::chrono::milliseconds callTimeout_{10000};
};

}  // namespace vantorel
