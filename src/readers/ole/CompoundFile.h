#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "readers/ByteSource.h"

// A read-only view of an OLE2 compound file (the container of legacy Office
// documents): a small file system of storages and streams inside one file.
// Every sector number, chain and size is checked against the file, so damaged
// or hostile input gives a Failure or a shortened stream, never a read outside
// the file. The source (its bytes or its file) must outlive the object.
class CompoundFile {
 public:
  // Throws Failure when the header or the directory cannot be read.
  explicit CompoundFile(const ByteSource& file);

  // The entry at a path of names from the root (compared without regard to
  // case, as the format does), or -1.
  int find(const QStringList& path) const;
  bool isStream(int entry) const;
  bool isStorage(int entry) const;
  // The contents of a stream entry. A chain that ends early (a truncated file)
  // gives the part that is there.
  QByteArray streamData(int entry) const;
  // Names of the direct children of a storage entry (0 is the root).
  QStringList childNames(int entry) const;

 private:
  struct Entry {
    QString name;
    quint8 type = 0;
    quint32 left = 0, right = 0, child = 0;
    quint32 start = 0;
    quint64 size = 0;
  };

  quint32 sectorCount() const;
  // The sector's bytes, valid until the next call.
  QByteArrayView sector(quint32 n) const;
  void readFat(QByteArrayView header);
  void readDirectory(quint32 firstSector);
  void readMiniStream(quint32 firstMiniFatSector);
  QByteArray readChain(quint32 start, quint64 size) const;
  std::vector<int> children(int entry) const;

  ByteSource m_file;
  mutable QByteArray m_sector;  // the last sector read from a file
  int m_sectorShift = 9;
  quint32 m_miniCutoff = 4096;
  std::vector<quint32> m_fat;
  std::vector<quint32> m_miniFat;
  QByteArray m_miniStream;
  std::vector<Entry> m_entries;
};
