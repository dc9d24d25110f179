#include "codecs/ReaderMessages.h"

#include <tiffio.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <QString>
#include <QtGlobal>

namespace vantorel {

namespace {

thread_local const ReaderMessageScope* activeDecode = nullptr;
std::atomic<QtMessageHandler> outerMessageHandler{nullptr};

void filterReaderMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (activeDecode) return;
  if (const QtMessageHandler outer = outerMessageHandler.load()) {
    outer(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// Puts the filter in front of whatever handler the program has installed since the last decode,
// passing every message outside a decode on to it.
void filterReaderMessagesFromNowOn() {
  const QtMessageHandler previous = qInstallMessageHandler(filterReaderMessages);
  if (previous != filterReaderMessages) outerMessageHandler.store(previous);
  // libtiff prints its errors ("Sorry, can not handle ...") straight to standard error unless
  // told otherwise; Qt's reader reports the failure itself.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

}  // namespace

ReaderMessageScope::ReaderMessageScope() : outer_(activeDecode) {
  filterReaderMessagesFromNowOn();
  activeDecode = this;
}

ReaderMessageScope::~ReaderMessageScope() { activeDecode = outer_; }

}  // namespace vantorel
