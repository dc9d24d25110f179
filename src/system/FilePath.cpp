/*
 * Converts paths between the file system's bytes and QString, and renders paths and messages for
 * display. A byte that is not part of valid UTF-8 travels through QString as a lone low surrogate,
 * which pathFromNative puts in and nativePath turns back into the byte. Both nativePath and
 * quotedPath tell such a unit from half of a real character by looking at the unit before it.
 */
#include "system/FilePath.h"

namespace vantorel {

namespace {

// Added to the raw byte: 0xe9 is held as 0xdce9. Bytes below 0x80 are valid by themselves, so only
// 0xdc80 to 0xdcff arise.
constexpr char16_t escapedByteBase = 0xdc00;

// The length of the valid UTF-8 sequence starting at `at`, or 0 when it is not one (overlong
// forms, surrogates and values past U+10FFFF are not valid).
int validSequenceLength(QByteArrayView bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return quint8(bytes[i]); };
  const quint8 lead = byte(at);
  if (lead < 0x80) return 1;
  int length;
  char32_t value;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, value = lead & 0x1f;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, value = lead & 0x0f;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, value = lead & 0x07;
  else return 0;
  if (at + length > bytes.size()) return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3f);
  }
  // Two-byte overlong forms were already excluded by starting leads at 0xc2; e0 80 80 gets here
  // with value 0 and is refused.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10ffff))) return 0;
  // Keeps the escapes unambiguous: ed b3 bf would decode to 0xdcff, the mark for byte 0xff, so its
  // three bytes are escaped one by one instead.
  if (value >= 0xd800 && value <= 0xdfff) return 0;
  return length;
}

bool isEscapedByte(char16_t unit) { return unit >= escapedByteBase + 0x80 && unit <= escapedByteBase + 0xff; }

}  // namespace

QString pathFromNative(QByteArrayView bytes) {
  QString path;
  path.reserve(bytes.size());
  for (qsizetype at = 0; at < bytes.size();) {
    const int length = validSequenceLength(bytes, at);
    if (length == 0) {
      path.append(QChar(char16_t(escapedByteBase + quint8(bytes[at]))));
      // Moves one byte only, so a valid character right after a stray lead byte is still decoded.
      ++at;
    } else {
      path.append(QString::fromUtf8(bytes.data() + at, length));
      at += length;
    }
  }
  return path;
}

QString pathFromFileUrl(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // QUrl::toLocalFile decodes as UTF-8 and replaces what is not; the encoded path keeps it.
  return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QByteArray nativePath(const QString& path) {
  QByteArray bytes;
  bytes.reserve(path.size());
  qsizetype runStart = 0;
  // Text between escaped bytes is encoded in one go; the escapes must stay out of it, since toUtf8
  // replaces lone surrogates.
  const auto flushRun = [&](qsizetype end) {
    if (end > runStart) bytes += QStringView(path).sliced(runStart, end - runStart).toUtf8();
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    // A lone escaped byte; a surrogate that pairs with a high one before it is a real character.
    const bool paired = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
    // U+1F480 is d83d dc80: its second half falls in the escape range but stays in the run.
    if (!isEscapedByte(unit) || paired) continue;
    flushRun(i);
    bytes.append(char(unit - escapedByteBase));
    runStart = i + 1;
  }
  flushRun(path.size());
  return bytes;
}

QByteArray nativeFolderOf(const QByteArray& nativePath) {
  const qsizetype slash = nativePath.lastIndexOf('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return nativePath.left(slash);
}

QString quotedPath(const QString& path) {
  QString quoted = QStringLiteral("'");
  const auto hex = [](unsigned value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    const bool paired = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
    if (isEscapedByte(unit) && !paired) quoted += hex(unit - escapedByteBase);
    else if (unit == u'\n') quoted += QStringLiteral("\\n");
    else if (unit == u'\t') quoted += QStringLiteral("\\t");
    else if (unit == u'\r') quoted += QStringLiteral("\\r");
    else if (unit == u'\\') quoted += QStringLiteral("\\\\");
    else if (unit == u'\'') quoted += QStringLiteral("\\'");
    else if (unit < 0x20 || unit == 0x7f || (unit >= 0x80 && unit < 0xa0)) quoted += hex(unit);
    else if (unit == 0x2028 || unit == 0x2029) quoted += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    else quoted += QChar(unit);
  }
  return quoted + u'\'';
}

QString messagePath(const QString& path) {
  const QString quoted = quotedPath(path);
  // Each escape is longer than the unit it replaces, so a growth of exactly two, the quotes, means
  // nothing was escaped.
  const bool plain = !path.isEmpty() && quoted.size() == path.size() + 2 && !path.contains(u' ');
  return plain ? path : quoted;
}

// Backslashes pass through unchanged, so the result is for reading and cannot be reliably turned
// back.
QString oneLine(const QString& message) {
  QString line;
  line.reserve(message.size());
  for (const QChar c : message) {
    const char16_t unit = c.unicode();
    if (unit < 0x20 || unit == 0x7f || (unit >= 0x80 && unit < 0xa0) || unit == 0x2028 || unit == 0x2029)
      line += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
    else
      line += c;
  }
  return line;
}

}  // namespace vantorel
