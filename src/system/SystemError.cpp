#include "system/SystemError.h"

#include <cstring>
#include <type_traits>

namespace vantorel {

namespace {

// glibc gives the GNU strerror_r, which returns the text (its own static string, or the buffer);
// the POSIX one returns 0 and fills the buffer. Which one the headers declare depends on the
// feature macros in force, so both are read right.
template <typename Result>
const char* strerrorText(Result result, const char* buffer) {
  if constexpr (std::is_same_v<Result, int>) return result == 0 ? buffer : nullptr;
  else return result;
}

}  // namespace

QString systemErrorMessage(int error) {
  char buffer[256] = {};
  const char* text = strerrorText(::strerror_r(error, buffer, sizeof buffer), buffer);
  if (!text || !*text) return QStringLiteral("error %1").arg(error);
  return QString::fromLocal8Bit(text);
}

}  // namespace vantorel
