#include "portal/ScreenshotPortal.h"

#include <atomic>
#include <utility>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace vantorel {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const char* const responseSlot = SLOT(onResponse(uint, QVariantMap, QDBusMessage));

// Unique within the process (a counter) and unlikely to meet an earlier run's (random): the
// portal names the request after it.
QString nextHandleToken() {
  static std::atomic<quint32> counter{0};
  return QStringLiteral("vantorel_%1_%2").arg(QRandomGenerator::global()->generate(), 0, 16).arg(++counter);
}

// The response carries a URI; only a file on this machine is a screenshot we can import.
std::optional<QString> localFile(const QVariant& uri) {
  const QUrl url(uri.toString());
  if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))) return std::nullopt;
  const QString path = url.toLocalFile();
  if (!QDir::isAbsolutePath(path)) return std::nullopt;
  return path;
}

}  // namespace

ScreenshotPortal::ScreenshotPortal(QObject* parent) : QObject(parent) {
  responseTimer_.setSingleShot(true);
  responseTimer_.setInterval(std::chrono::minutes(5));
  connect(&responseTimer_, &QTimer::timeout, this, [this] {
    closeRequest();
    finish(Outcome::failed);
  });
}

ScreenshotPortal::ScreenshotPortal(std::optional<QDBusConnection> bus, QObject* parent) : ScreenshotPortal(parent) {
  attach(std::move(bus));
}

ScreenshotPortal::ScreenshotPortal(SessionBusLater, QObject* parent) : ScreenshotPortal(parent) {
  QMetaObject::invokeMethod(this, [this] { attach(sessionBus()); }, Qt::QueuedConnection);
}

void ScreenshotPortal::attach(std::optional<QDBusConnection> bus) {
  bus_ = std::move(bus);
  if (!bus_) return;
  serviceWatcher_ = new QDBusServiceWatcher(portalService, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) {
            if (newOwner.isEmpty()) {
              setAvailable(false);
              // A portal that went away answers nothing it was asked.
              if (pending_) finish(Outcome::failed);
            }
            // A portal the bus can start again comes back on this call.
            probe();
          });
  probe();
}

ScreenshotPortal::~ScreenshotPortal() {
  // Leaves no portal dialog open for a window that is gone.
  if (pending_) closeRequest();
}

std::optional<QDBusConnection> ScreenshotPortal::sessionBus() {
  // Without either, the bus library would try to autolaunch a bus through X11: a daemon of our
  // own that outlives the app and has no portal on it anyway.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const bool hasAddress = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
  const bool hasSocket = !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
  if (!hasAddress && !hasSocket) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

QString ScreenshotPortal::parentWindowIdentifier(const QString& platformName, quintptr windowId) {
  if (platformName == QLatin1String("xcb") && windowId != 0) return QStringLiteral("x11:%1").arg(windowId, 0, 16);
  return {};
}

void ScreenshotPortal::setTimeouts(std::chrono::milliseconds callTimeout, std::chrono::milliseconds responseTimeout) {
  callTimeout_ = callTimeout;
  responseTimer_.setInterval(responseTimeout);
}

// The portal's version property: present only when some backend implements screenshots.
void ScreenshotPortal::probe() {
  const int generation = ++probeGeneration_;
  QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
  message << screenshotInterface << QStringLiteral("version");
  auto* call = new QDBusPendingCallWatcher(bus_->asyncCall(message, int(callTimeout_.count())), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (generation != probeGeneration_) return;  // a later probe decides
    const QDBusPendingReply<QDBusVariant> reply = *w;
    setAvailable(!reply.isError() && reply.value().variant().toUInt() >= 1);
  });
}

void ScreenshotPortal::setAvailable(bool available) {
  if (available == available_) return;
  available_ = available;
  emit availabilityChanged(available);
}

void ScreenshotPortal::requestScreenshot(const QString& parentWindow) {
  if (pending_) {
    closeRequest();
    unwatchRequest();
    if (call_) std::exchange(call_, nullptr)->deleteLater();
    pending_ = false;
    responseTimer_.stop();
  }
  if (!bus_ || !available_) {
    // Answered later, as the portal would be: a caller never sees its signal inside its own call.
    QMetaObject::invokeMethod(this, [this] { emit finished(Outcome::failed, {}); }, Qt::QueuedConnection);
    return;
  }

  // Listen where the portal will answer before asking, so a quick answer cannot be missed.
  const QString token = nextHandleToken();
  const QString sender = bus_->baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  pending_ = true;
  watchRequest(portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

  QDBusMessage message =
      QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface, QStringLiteral("Screenshot"));
  message << parentWindow
          << QVariantMap{{QStringLiteral("handle_token"), token},
                         {QStringLiteral("interactive"), true},
                         {QStringLiteral("modal"), true}};
  call_ = new QDBusPendingCallWatcher(bus_->asyncCall(message, int(callTimeout_.count())), this);
  connect(call_, &QDBusPendingCallWatcher::finished, this, &ScreenshotPortal::onCallReply);
  responseTimer_.start();
}

void ScreenshotPortal::onCallReply(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  if (call != call_) return;
  call_ = nullptr;
  const QDBusPendingReply<QDBusObjectPath> reply = *call;
  if (reply.isError()) {
    finish(Outcome::failed);
    return;
  }
  // Portals older than the handle token answer on a path of their own choosing.
  const QString handle = reply.value().path();
  if (handle != requestPath_) watchRequest(handle);
}

void ScreenshotPortal::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message) {
  if (!pending_ || message.path() != requestPath_) return;
  if (response == 1) {
    finish(Outcome::cancelled);
  } else if (const auto file = localFile(results.value(QStringLiteral("uri"))); response == 0 && file) {
    finish(Outcome::taken, *file);
  } else {
    finish(Outcome::failed);
  }
}

// Only the portal itself may answer: the connection matches the sender against the name's
// owner, so another client sending the same signal on the same path is not heard.
void ScreenshotPortal::watchRequest(const QString& path) {
  unwatchRequest();
  requestPath_ = path;
  bus_->connect(portalService, path, requestInterface, QStringLiteral("Response"), this, responseSlot);
}

void ScreenshotPortal::unwatchRequest() {
  if (requestPath_.isEmpty()) return;
  bus_->disconnect(portalService, requestPath_, requestInterface, QStringLiteral("Response"), this, responseSlot);
  requestPath_.clear();
}

void ScreenshotPortal::closeRequest() {
  if (!bus_ || requestPath_.isEmpty()) return;
  bus_->send(QDBusMessage::createMethodCall(portalService, requestPath_, requestInterface, QStringLiteral("Close")));
}

void ScreenshotPortal::finish(Outcome outcome, const QString& file) {
  pending_ = false;
  responseTimer_.stop();
  unwatchRequest();
  if (call_) std::exchange(call_, nullptr)->deleteLater();
  emit finished(outcome, file);
}

}  // namespace vantorel
