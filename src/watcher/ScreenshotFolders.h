#pragma once
// Where the current user's screenshots land: the Desktop (XDG user-dirs, so a renamed or
// translated Desktop is followed) and, because Linux screenshot tools save there by default,
// the screenshot folder inside the Pictures folder under each of its known names
// (screenshotFolderNames: "Screenshots", "Bildschirmfotos", ...) that exists.
#include <QStringList>

namespace vantorel {

// Looked up afresh on every call, so a folder created or a user-dirs entry changed since the
// last call is seen. Absolute paths, no duplicates; the Desktop first when there is one.
[[nodiscard]] QStringList screenshotFolders();

}  // namespace vantorel
