#pragma once
// File names as the system holds them: bytes, not necessarily valid UTF-8. A QString path made
// here keeps every byte (each byte that is not part of valid UTF-8 becomes a lone surrogate,
// U+DC80 to U+DCFF, which valid UTF-8 can never produce), so a name read from a folder or the
// command line opens the same file when it is turned back into bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace vantorel {

[[nodiscard]] QString pathFromNative(QByteArrayView bytes);

// The local path a file URL names, from its percent-encoded bytes (a dialog or a drop hands
// those over exactly); empty when it is not a local file.
[[nodiscard]] QString pathFromFileUrl(const QUrl& url);
[[nodiscard]] QByteArray nativePath(const QString& path);

// The folder a native path's last name is in, as a path to open: "." for a bare name, "/" for a
// name at the root.
[[nodiscard]] QByteArray nativeFolderOf(const QByteArray& nativePath);

// The path for a one-line message: in single quotes, with control characters, quotes,
// backslashes and bytes that are not UTF-8 written as escapes (\n, \', \\, \xNN), so that no
// file name can end a line or forge one.
[[nodiscard]] QString quotedPath(const QString& path);

// The path as it stands when it holds only printable characters and no quote, backslash or
// space; quoted as above otherwise.
[[nodiscard]] QString messagePath(const QString& path);

// A message with every control character escaped, so that it stays on one line whatever it
// quotes.
[[nodiscard]] QString oneLine(const QString& message);

}  // namespace vantorel
