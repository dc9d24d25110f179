#pragma once
// What the common Linux screenshot tools call their files and their folder, in the languages
// they are translated into: the words a screenshot's file name contains, and the name of the
// screenshot folder that GNOME creates inside the Pictures folder. The table with its sources is
// in ScreenshotNames.cpp.
#include <QStringList>
#include <QStringView>

namespace vantorel {

// Lower-cased (full Unicode) words, one of which a screenshot's lower-cased file name contains:
// "screenshot", "截屏" and "屏幕快照" first, then the translated names of the table, in its order.
[[nodiscard]] const QStringList& screenshotNameKeywords();

// Whether lowered (a file name already lower-cased) contains one of screenshotNameKeywords(). One
// pass over the name instead of one search per keyword: a tick tries it on every image in the
// folders, and the keywords are many.
[[nodiscard]] bool containsScreenshotKeyword(QStringView lowered);

// The screenshot folder's names inside Pictures, as the file system spells them: "Screenshots"
// first, then its translations, without duplicates.
[[nodiscard]] const QStringList& screenshotFolderNames();

}  // namespace vantorel
