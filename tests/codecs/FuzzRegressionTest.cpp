// Inputs the decoder fuzzer found troublesome, kept as files in tests/data/fuzz. Every one must
// decode to nothing or to an image within the size limit, without crashing; those whose names
// start with "refused-" are damaged files that must give nothing at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "codecs/ImageDecoder.h"

namespace vantorel {
namespace {

QString fixtureFolder() { return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../data/fuzz"); }

TEST(FuzzRegression, EveryFindingDecodesSafely) {
  const QFileInfoList fixtures = QDir(fixtureFolder()).entryInfoList(QDir::Files, QDir::Name);
  ASSERT_FALSE(fixtures.isEmpty()) << "no fixtures in " << fixtureFolder().toStdString();
  for (const QFileInfo& fixture : fixtures) {
    SCOPED_TRACE(fixture.fileName().toStdString());
    QFile file(fixture.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto image = decodeImage(file.readAll());
    if (fixture.fileName().startsWith(QStringLiteral("refused-"))) {
      EXPECT_FALSE(image.has_value());
    } else if (image) {
      EXPECT_LE(image->width(), maxDecodedImageSide);
      EXPECT_LE(image->height(), maxDecodedImageSide);
      EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    }
  }
}

}  // namespace
}  // namespace vantorel
