/*
 * Moves the real standard error to a new descriptor, silences descriptor 2 and writes text to a
 * stream. The copy must come before dup2, which closes what descriptor 2 held. When a step fails,
 * descriptor 2 is still as it was and stderr is returned.
 */
#include "system/StandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VANTOREL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_SANITIZED 1
#endif
#ifdef VANTOREL_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace vantorel {

FILE* keepLibrariesOffStandardError() {
  // Close-on-exec: a program this one starts gets the quiet descriptor 2, not a stray copy.
  const int messages = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (messages < 0) return stderr;
  FILE* stream = ::fdopen(messages, "w");
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (!stream || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
    // fclose closes messages along with the stream, so it is closed directly only when fdopen gave
    // none.
    if (stream) std::fclose(stream);
    else ::close(messages);
    if (null >= 0) ::close(null);
    return stderr;
  }
  ::close(null);
#ifdef VANTOREL_SANITIZED
  __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(messages)));
#endif
  return stream;
}

void printText(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace vantorel
