#pragma once
// WebP containers put together by hand around a bitstream Qt's writer made, for the chunks
// (VP8X flags, EXIF, animation frames) that writer never produces.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

namespace vantorel::webpfixtures {

inline void appendLittleEndian(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

inline QByteArray riffChunk(const char* fourcc, const QByteArray& data) {
  QByteArray chunk(fourcc, 4);
  appendLittleEndian(chunk, quint32(data.size()), 4);
  chunk += data;
  if (data.size() % 2) chunk.append('\0');
  return chunk;
}

// The VP8 or VP8L chunk, header included, of a simple WebP file.
inline QByteArray webpBitstreamChunk(const QByteArray& webp) {
  for (qsizetype at = 12; at + 8 <= webp.size();) {
    const QByteArray fourcc = webp.mid(at, 4);
    const quint32 size = qFromLittleEndian<quint32>(webp.constData() + at + 4);
    if (fourcc == "VP8L" || fourcc == "VP8 ") return webp.mid(at, 8 + size + (size % 2));
    at += 8 + size + (size % 2);
  }
  ADD_FAILURE() << "no bitstream chunk";
  return {};
}

enum : quint8 { webpAnimation = 0x02, webpExif = 0x08, webpAlpha = 0x10 };

inline QByteArray vp8xChunk(quint8 flags, int width, int height) {
  QByteArray data;
  data.append(char(flags)).append(3, '\0');
  appendLittleEndian(data, quint32(width - 1), 3);
  appendLittleEndian(data, quint32(height - 1), 3);
  return riffChunk("VP8X", data);
}

// One animation frame at (x, y), both even as the format requires, blended over the canvas.
inline QByteArray anmfChunk(int x, int y, int width, int height, const QByteArray& bitstream) {
  QByteArray data;
  appendLittleEndian(data, quint32(x / 2), 3);
  appendLittleEndian(data, quint32(y / 2), 3);
  appendLittleEndian(data, quint32(width - 1), 3);
  appendLittleEndian(data, quint32(height - 1), 3);
  appendLittleEndian(data, 100, 3);  // duration in ms
  data.append('\0');                 // blend, do not dispose
  return riffChunk("ANMF", data + bitstream);
}

inline QByteArray riffWebp(const QByteArray& chunks) {
  QByteArray file("RIFF");
  appendLittleEndian(file, quint32(chunks.size() + 4), 4);
  return file + "WEBP" + chunks;
}

}  // namespace vantorel::webpfixtures
