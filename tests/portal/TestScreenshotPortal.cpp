// A stand-in for the desktop portal's screenshot service, owned by the tests and run on their
// private bus. It speaks the portal's protocol (a Request object per call, its Response signal
// after the reply, Close) and answers as a test tells it through a control interface:
//   taken      response 0 with the uri set
//   elsewhere  a request path of its own instead of the handle token's, answered by AnswerLast
//              (as such a portal answers only after the user acted)
//   cancelled  response 1
//   error      response 2
//   refused    the call itself fails
//   silent     never answers on its own; AnswerLast answers it later
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <QVariantMap>

namespace {

void respond(const QString& caller, const QString& path, uint response, const QString& uri);

struct Record {
  QString mode = QStringLiteral("taken");
  QString uri;
  QVariantMap last;  // what the last call carried
  QString lastCaller;
  QString lastPath;
  int calls = 0;
  int closes = 0;
};

class Request : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
 public:
  Request(Record& record, QObject* parent) : QObject(parent), record_(record) {}
 public slots:
  void Close() {
    ++record_.closes;
    deleteLater();
  }

 private:
  Record& record_;
};

class ScreenshotService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
  Q_PROPERTY(uint version READ version)
 public:
  explicit ScreenshotService(Record& record) : record_(record) {}
  uint version() const { return 2; }

 public slots:
  QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options) {
    ++record_.calls;
    record_.last = options;
    record_.last.insert(QStringLiteral("parent_window"), parentWindow);
    record_.last.insert(QStringLiteral("sender"), message().service());
    if (record_.mode == QLatin1String("refused")) {
      sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused by the test"));
      return {};
    }
    QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    const QString path = record_.mode == QLatin1String("elsewhere")
                             ? QStringLiteral("/org/freedesktop/portal/desktop/request/%1/t%2").arg(sender).arg(record_.calls)
                             : QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    record_.lastCaller = message().service();
    record_.lastPath = path;
    auto* request = new Request(record_, this);
    connection().registerObject(path, request, QDBusConnection::ExportAllSlots);

    uint response = 0;
    if (record_.mode == QLatin1String("cancelled")) response = 1;
    else if (record_.mode == QLatin1String("error")) response = 2;
    else if (record_.mode == QLatin1String("silent") || record_.mode == QLatin1String("elsewhere")) return QDBusObjectPath(path);
    // After the reply, as the portal does: the reply is sent when this slot returns.
    const QString caller = message().service();
    const QString uri = record_.uri;
    QTimer::singleShot(0, this, [caller, path, response, uri] { respond(caller, path, response, uri); });
    return QDBusObjectPath(path);
  }

 private:
  Record& record_;
};

void respond(const QString& caller, const QString& path, uint response, const QString& uri) {
  QDBusMessage signal = QDBusMessage::createTargetedSignal(caller, path, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
  QVariantMap results;
  // A uri rides along with whatever answer it is given, as a careless portal might send it: only a
  // success may be imported.
  if (!uri.isEmpty()) results.insert(QStringLiteral("uri"), uri);
  signal << response << results;
  QDBusConnection::sessionBus().send(signal);
}

class Control : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.vantorel.TestPortal")
 public:
  explicit Control(Record& record) : record_(record) {}
 public slots:
  void SetAnswer(const QString& mode, const QString& uri) {
    record_.mode = mode;
    record_.uri = uri;
  }
  // Answers the last request now, whatever the mode said.
  void AnswerLast(uint response, const QString& uri) { respond(record_.lastCaller, record_.lastPath, response, uri); }
  QVariantMap LastRequest() const {
    QVariantMap out = record_.last;
    out.insert(QStringLiteral("calls"), record_.calls);
    out.insert(QStringLiteral("closes"), record_.closes);
    return out;
  }

 private:
  Record& record_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qCritical("test portal: no session bus");
    return 1;
  }
  Record record;
  ScreenshotService screenshot(record);
  Control control(record);
  bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &screenshot,
                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
  bus.registerObject(QStringLiteral("/org/vantorel/TestPortal"), &control, QDBusConnection::ExportAllSlots);
  // The name last: whoever sees it owned finds everything behind it in place.
  if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    qCritical("test portal: the portal's name is taken");
    return 1;
  }
  return app.exec();
}

#include "TestScreenshotPortal.moc"
