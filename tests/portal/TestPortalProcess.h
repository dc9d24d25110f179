/*
 * Runs the portal program as a child process and steers it through blocking D-Bus calls on the
 * session bus. start() comes first: it returns true only once the portal's name is registered,
 * which the other calls need to reach it. After stop() the same object can be started again, and
 * the new process begins with fresh state.
 */
#pragma once
// The stand-in portal (TestScreenshotPortal) as a process on the tests' private bus, and what the
// tests tell it. Waits are bounded: a condition polled with the event loop running.
#include <functional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

namespace vantorel {

inline const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

// The condition is tried before the clock is read, so it runs at least once, and its own running
// time counts towards the limit.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds) return false;
    QTest::qWait(5);
  }
  return true;
}

inline bool portalOnBus() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface()->isServiceRegistered(portalName).value();
}

inline QString fileUri(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

class TestPortal {
 public:
  ~TestPortal() { stop(); }
  [[nodiscard]] bool start() {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral(VANTOREL_TEST_PORTAL), {});
    return process_.waitForStarted(10000) && waitFor(portalOnBus);
  }
  // Does nothing when no process is running, so the destructor may follow an explicit stop().
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    process_.waitForFinished(10000);
  }
  void answer(const QString& mode, const QString& uri = {}) { call("SetAnswer", {mode, uri}); }
  void answerLast(uint response, const QString& uri = {}) { call("AnswerLast", {response, uri}); }
  QVariantMap lastRequest() {
    const QDBusReply<QVariantMap> reply = call("LastRequest", {});
    return reply.value();
  }

 private:
  QDBusMessage call(const char* method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(portalName, QStringLiteral("/org/vantorel/TestPortal"),
                                                          QStringLiteral("org.vantorel.TestPortal"), QString::fromLatin1(method));
    message.setArguments(arguments);
    // Blocks for the reply, so a mode set by answer() is in place before the test's next request.
    return QDBusConnection::sessionBus().call(message);
  }
  QProcess process_;
};

}  // namespace vantorel
