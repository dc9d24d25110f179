// The installed tree: `cmake --install` of this build into a temporary prefix holds the programs,
// the menu entry, the icon at every theme size and the metadata, and the freedesktop validators
// accept what it holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "codecs/ImageDecoder.h"
#include "tests/support/ImageDifference.h"

namespace vantorel {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
const QString kDesktopEntry = QStringLiteral("share/applications/vantorel.desktop");
const QString kMetainfo = QStringLiteral("share/metainfo/org.vantorel.vantorel.metainfo.xml");

QString iconPath(int size) { return QStringLiteral("share/icons/hicolor/%1x%1/apps/vantorel.png").arg(size); }

struct ToolRun {
  bool finished = false;
  int exitCode = -1;
  QString output;  // standard output and standard error together, as a user would see them
};

ToolRun run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000) || !process.waitForFinished(120000) ||
      process.exitStatus() != QProcess::NormalExit) {
    return {};
  }
  return {true, process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// A value of the [Desktop Entry] group, or an empty string.
QString desktopValue(const QString& path, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inMainGroup = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (line.startsWith('[')) inMainGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
    if (inMainGroup && line.startsWith(key + '=')) return line.mid(key.size() + 1).trimmed();
  }
  return {};
}

class InstallTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef VANTOREL_CMAKE_COMMAND
    prefix_ = std::make_unique<QTemporaryDir>();
    if (!prefix_->isValid()) return;
    install_ = run(QStringLiteral(VANTOREL_CMAKE_COMMAND),
                   {QStringLiteral("--install"), QStringLiteral(VANTOREL_BINARY_DIR), QStringLiteral("--prefix"),
                    prefix_->path()});
#endif
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override {
#ifndef VANTOREL_CMAKE_COMMAND
    GTEST_SKIP() << "the desktop data folder is not part of this build";
#else
    ASSERT_TRUE(prefix_ && prefix_->isValid());
    ASSERT_TRUE(install_.finished) << "cmake --install did not finish";
    ASSERT_EQ(install_.exitCode, 0) << install_.output.toStdString();
#endif
  }

  static QString installed(const QString& relative) { return QDir(prefix_->path()).filePath(relative); }

  // The validator's full path, or an empty string when it is not on this machine.
  static QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

  static inline std::unique_ptr<QTemporaryDir> prefix_;
  static inline ToolRun install_;
};

TEST_F(InstallTree, HoldsTheProgramsEntryIconsAndMetadata) {
  for (const char* program : {"bin/vantorel", "bin/vantorel-compose"}) {
    const QFileInfo info(installed(QString::fromLatin1(program)));
    EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
  }
  EXPECT_TRUE(QFileInfo(installed(kDesktopEntry)).isFile());
  EXPECT_TRUE(QFileInfo(installed(kMetainfo)).isFile());

  // The entry names what the tree installs: a program in bin, handed the chosen files, and an
  // icon in the theme.
  const QStringList exec = desktopValue(installed(kDesktopEntry), "Exec").split(' ');
  ASSERT_EQ(exec.size(), 2);
  EXPECT_TRUE(QFileInfo(installed("bin/" + exec[0])).isExecutable());
  EXPECT_EQ(exec[1], QStringLiteral("%F"));
  EXPECT_EQ(desktopValue(installed(kDesktopEntry), "Icon"), QStringLiteral("vantorel"));

  // "Open With" offers the app for every kind of file its decoders take.
  const QStringList offered = desktopValue(installed(kDesktopEntry), "MimeType").split(';', Qt::SkipEmptyParts);
  const QMimeDatabase types;
  for (const QString& extension : decodableImageExtensions()) {
    const QMimeType type = types.mimeTypeForFile("shot." + extension, QMimeDatabase::MatchExtension);
    if (type.isDefault()) continue;  // an extension the MIME database has no type for ("jfif" here)
    EXPECT_TRUE(offered.contains(type.name())) << extension.toStdString() << " is " << type.name().toStdString();
  }
}

// Every size is the whole glyph scaled, not the glyph painted into a small tile (whose card,
// fixed in points, would cover it): each agrees with the largest icon scaled down, and each has
// transparent corners outside the rounded tile and an opaque middle.
TEST_F(InstallTree, IconsAreTheWholeGlyphAtEverySize) {
  const QImage largest(installed(iconPath(512)));
  ASSERT_EQ(largest.size(), QSize(512, 512));
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const QImage icon(installed(iconPath(size)));
    ASSERT_EQ(icon.size(), QSize(size, size));
    ASSERT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    const QImage reference = largest.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling artefacts stay under 8 even at 16 pixels; a glyph painted into the small tile
    // differs by 20 or more.
    EXPECT_LT(meanDifference(icon, reference, Compared::colourAndAlpha), 12.0);
  }
}

TEST_F(InstallTree, DesktopEntryPassesTheValidator) {
  const QString validator = tool("desktop-file-validate");
  if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
  const ToolRun check = run(validator, {installed(kDesktopEntry)});
  ASSERT_TRUE(check.finished);
  EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
  // Hints are advice, but ours are all taken: the entry validates without a word.
  EXPECT_EQ(check.output.trimmed(), QString()) << check.output.toStdString();
}

// validate checks the file on its own; validate-tree also checks that the file's name matches
// its id and that the entry it launches is installed beside it.
TEST_F(InstallTree, MetadataPassesTheValidator) {
  const QString validator = tool("appstreamcli");
  if (validator.isEmpty()) GTEST_SKIP() << "appstreamcli is not installed (Debian package appstream)";
  for (const QStringList& arguments :
       {QStringList{"validate", "--no-net", installed(kMetainfo)}, QStringList{"validate-tree", "--no-net", prefix_->path()}}) {
    SCOPED_TRACE(arguments.first().toStdString());
    const ToolRun check = run(validator, arguments);
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
  }
}

}  // namespace
}  // namespace vantorel
