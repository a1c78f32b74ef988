/*
 * Checks cursor files at two levels: parsing the header from bytes in memory, and loading a file
 * from disk into a QCursor. Good bytes come from cursorFileBytes with a chosen hot spot, and
 * several of the bad ones are made by changing one field of them. At both levels, unusable input
 * must end in a Failure.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CursorFixture.h"
#include "base/Failure.h"
#include "chrome/CursorFile.h"
#include "chrome/gui/PointerImage.h"

TEST(CursorFile, HeaderGivesTheHotSpot) {
  const CursorFileHeader header = CursorFile::parseHeader(cursorFileBytes(32, QPoint(9, 2)));
  EXPECT_EQ(header.imageCount, 1);
  EXPECT_EQ(header.width, 32);
  EXPECT_EQ(header.height, 32);
  EXPECT_EQ(header.hotSpot, QPoint(9, 2));
  // A hot spot beyond the picture is kept on it.
  EXPECT_EQ(CursorFile::parseHeader(cursorFileBytes(32, QPoint(500, 40))).hotSpot, QPoint(31, 31));
}

TEST(CursorFile, WhatIsNoCursorIsAnInvalidPicture) {
  const QByteArray good = cursorFileBytes(16, QPoint(1, 1));
  QByteArray icon = good;
  icon[2] = 1;  // an icon, not a cursor
  QByteArray none = good;
  none[4] = 0;  // no images
  QByteArray pastEnd = good;
  // The picture's offset now equals the file size, so it would start where the file ends.
  qToLittleEndian<quint32>(quint32(good.size()), reinterpret_cast<uchar*>(pastEnd.data()) + 18);
  QByteArray tooLong = good;
  // The picture starts at byte 22, so a length equal to the whole file runs 22 bytes past the end.
  qToLittleEndian<quint32>(quint32(good.size()), reinterpret_cast<uchar*>(tooLong.data()) + 14);
  // The directory takes 6 bytes and its one entry 16, so left(21) is one byte short of a full
  // header.
  for (const QByteArray& bad : {QByteArray(), good.left(21), icon, none, pastEnd, tooLong}) {
    try {
      CursorFile::parseHeader(bad);
      ADD_FAILURE() << "accepted " << bad.size() << " bytes";
    } catch (const Failure& f) {
      EXPECT_EQ(f.description(), QStringLiteral("Invalid picture"));
    }
  }
}

TEST(PointerImage, LoadsTheFileWithItsHotSpot) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("HAND-M.CUR"));
  ASSERT_TRUE(writeFile(path, cursorFileBytes(32, QPoint(12, 3))));
  const QCursor cursor = loadPointerImage(path);
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(12, 3));
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));

  const QString garbage = dir.filePath(QStringLiteral("garbage.cur"));
  ASSERT_TRUE(writeFile(garbage, QByteArray("not a cursor at all, just some text")));
  EXPECT_THROW(loadPointerImage(garbage), Failure);
  EXPECT_THROW(loadPointerImage(dir.filePath(QStringLiteral("missing.cur"))), Failure);
}
