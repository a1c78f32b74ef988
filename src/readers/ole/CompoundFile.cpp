#include "readers/ole/CompoundFile.h"

#include <QtEndian>
#include <algorithm>

#include "base/Failure.h"
#include "readers/LittleEndian.h"

namespace {
constexpr char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 maxRegularSector = 0xFFFFFFFA;
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr int headerSize = 512;
constexpr int headerDifatEntries = 109;
constexpr int directoryEntrySize = 128;
constexpr int miniSectorSize = 64;
constexpr quint8 typeStorage = 1, typeStream = 2, typeRoot = 5;
// Real documents have a few dozen entries; a directory chain longer than this
// is garbage and would only cost memory.
constexpr quint32 maxDirectoryEntries = 1 << 16;

[[noreturn]] void damaged() {
  throw Failure(QStringLiteral("The file is damaged and cannot be read"));
}
}  // namespace

CompoundFile::CompoundFile(const ByteSource& file) : m_file(file) {
  QByteArray headerBytes;
  const QByteArrayView header = file.read(0, headerSize, headerBytes);
  if (header.size() < headerSize || header.first(8) != QByteArrayView(signature, 8)) damaged();
  const quint16 shift = u16(header, 0x1E);
  if (shift != 9 && shift != 12) damaged();
  m_sectorShift = shift;
  m_miniCutoff = u32(header, 0x38);
  readFat(header);
  readDirectory(u32(header, 0x30));
  readMiniStream(u32(header, 0x3C));
}

quint32 CompoundFile::sectorCount() const {
  // Sector n starts at (n + 1) << shift; the header fills sector -1.
  const qint64 sectors = (m_file.size() >> m_sectorShift) - 1;
  const bool partial = (m_file.size() & ((qint64(1) << m_sectorShift) - 1)) != 0;
  return static_cast<quint32>(std::max<qint64>(0, sectors + (partial ? 1 : 0)));
}

// The sector's bytes, shorter at the end of a truncated file, empty outside it.
QByteArrayView CompoundFile::sector(quint32 n) const {
  if (n >= sectorCount()) return {};
  return m_file.read((qint64(n) + 1) << m_sectorShift, qint64(1) << m_sectorShift, m_sector);
}

void CompoundFile::readFat(QByteArrayView header) {
  const quint32 perSector = (1u << m_sectorShift) / 4;
  const quint32 fatSectors = u32(header, 0x2C);
  // Each FAT sector describes perSector sectors, so more of them than the file
  // has sectors cannot be right.
  if (fatSectors > sectorCount()) damaged();
  std::vector<quint32> fatSectorList;
  for (int i = 0; i < headerDifatEntries && fatSectorList.size() < fatSectors; ++i)
    fatSectorList.push_back(u32(header, 0x4C + 4 * i));
  quint32 difat = u32(header, 0x44);
  quint32 difatSeen = 0;
  while (fatSectorList.size() < fatSectors && difat < maxRegularSector) {
    if (++difatSeen > sectorCount()) damaged();  // a loop in the DIFAT chain
    const QByteArrayView s = sector(difat);
    if (s.size() < (qsizetype(1) << m_sectorShift)) break;
    for (quint32 i = 0; i + 1 < perSector && fatSectorList.size() < fatSectors; ++i)
      fatSectorList.push_back(u32(s, 4 * i));
    difat = u32(s, 4 * (perSector - 1));
  }
  // Entries past the last sector of the file could only point outside it.
  const std::size_t useful = sectorCount();
  m_fat.reserve(std::min<std::size_t>(std::size_t(fatSectorList.size()) * perSector, useful));
  QByteArray scratch;
  for (size_t first = 0; first < fatSectorList.size() && m_fat.size() < useful;) {
    // FAT sectors that follow one another in the file, as they mostly do, are read at once.
    size_t count = 1;
    while (first + count < fatSectorList.size() && fatSectorList[first] < sectorCount() &&
           fatSectorList[first + count] == fatSectorList[first] + count)
      ++count;
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    const QByteArrayView run = fatSectorList[first] < sectorCount()
                                   ? m_file.read((qint64(fatSectorList[first]) + 1) << m_sectorShift,
                                                 qint64(count) * sectorSize, scratch)
                                   : QByteArrayView();
    for (size_t k = 0; k < count; ++k) {
      // The sector's bytes: fewer for the last sector of a truncated file, none outside it.
      const qint64 at = qint64(k) * sectorSize;
      const QByteArrayView s =
          run.size() > at ? run.sliced(at, std::min(sectorSize, run.size() - at)) : QByteArrayView();
      for (quint32 i = 0; i < perSector && m_fat.size() < useful; ++i)
        m_fat.push_back(4 * qsizetype(i) + 4 <= s.size() ? u32(s, 4 * i) : noStream);
    }
    first += count;
  }
}

// Follows a sector chain through the FAT, stopping at its end, at a sector
// outside the file, after `size` bytes, or when the chain loops back.
// Sectors that follow one another in the file, as most do, are read at once.
QByteArray CompoundFile::readChain(quint32 start, quint64 size) const {
  QByteArray out;
  const quint64 limit = std::min<quint64>(size, quint64(m_file.size()));
  out.reserve(static_cast<qsizetype>(limit));
  const quint32 sectors = sectorCount();
  QByteArray scratch;
  quint32 n = start;
  quint32 steps = 0;
  while (n < maxRegularSector && quint64(out.size()) < limit) {
    if (++steps > sectors) damaged();
    if (n >= sectors) break;
    const quint32 first = n;
    const qint64 wanted = qint64(limit) - out.size();
    qint64 run = qint64(1) << m_sectorShift;
    bool chainEnds = false;
    while (true) {
      if (n >= m_fat.size()) {
        chainEnds = true;
        break;
      }
      const quint32 next = m_fat[n];
      if (next != n + 1 || next >= sectors || run >= wanted) {
        n = next;
        break;
      }
      if (++steps > sectors) damaged();
      n = next;
      run += qint64(1) << m_sectorShift;
    }
    out.append(m_file.read((qint64(first) + 1) << m_sectorShift, std::min(run, wanted), scratch));
    if (chainEnds) break;
  }
  return out;
}

void CompoundFile::readDirectory(quint32 firstSector) {
  const QByteArray dir = readChain(firstSector, quint64(maxDirectoryEntries) * directoryEntrySize);
  const qsizetype count = dir.size() / directoryEntrySize;
  if (count == 0) damaged();
  m_entries.reserve(count);
  const bool version3 = m_sectorShift == 9;
  for (qsizetype i = 0; i < count; ++i) {
    const QByteArrayView e = QByteArrayView(dir).sliced(i * directoryEntrySize, directoryEntrySize);
    Entry entry;
    const int nameBytes = std::clamp<int>(u16(e, 0x40), 0, 64);
    const int nameUnits = std::max(0, nameBytes / 2 - 1);  // without the terminating NUL
    QString name(nameUnits, Qt::Uninitialized);
    for (int k = 0; k < nameUnits; ++k) name[k] = QChar(u16(e, 2 * k));
    entry.name = name;
    entry.type = static_cast<quint8>(e[0x42]);
    entry.left = u32(e, 0x44);
    entry.right = u32(e, 0x48);
    entry.child = u32(e, 0x4C);
    entry.start = u32(e, 0x74);
    // Version 3 files may leave garbage in the high half of the size.
    entry.size = version3 ? u32(e, 0x78) : qFromLittleEndian<quint64>(e.data() + 0x78);
    m_entries.push_back(std::move(entry));
  }
  if (m_entries[0].type != typeRoot) damaged();
}

void CompoundFile::readMiniStream(quint32 firstMiniFatSector) {
  const Entry& root = m_entries[0];
  m_miniStream = readChain(root.start, root.size);
  const QByteArray miniFat = readChain(firstMiniFatSector, quint64(m_file.size()));
  m_miniFat.resize(miniFat.size() / 4);
  for (std::size_t i = 0; i < m_miniFat.size(); ++i) m_miniFat[i] = u32(miniFat, 4 * qsizetype(i));
}

// Direct children of a storage: its child tree walked in full (not searched by
// the name order, which some writers get wrong), each entry at most once.
std::vector<int> CompoundFile::children(int entry) const {
  std::vector<int> out;
  if (entry < 0 || entry >= int(m_entries.size())) return out;
  std::vector<bool> seen(m_entries.size(), false);
  std::vector<quint32> stack{m_entries[entry].child};
  while (!stack.empty()) {
    const quint32 n = stack.back();
    stack.pop_back();
    if (n >= m_entries.size() || seen[n]) continue;
    seen[n] = true;
    out.push_back(int(n));
    stack.push_back(m_entries[n].right);
    stack.push_back(m_entries[n].left);
  }
  return out;
}

int CompoundFile::find(const QStringList& path) const {
  int at = 0;
  for (const QString& name : path) {
    int next = -1;
    for (int c : children(at))
      if (m_entries[c].name.compare(name, Qt::CaseInsensitive) == 0) {
        next = c;
        break;
      }
    if (next < 0) return -1;
    at = next;
  }
  return at;
}

bool CompoundFile::isStream(int entry) const {
  return entry > 0 && entry < int(m_entries.size()) && m_entries[entry].type == typeStream;
}

bool CompoundFile::isStorage(int entry) const {
  return entry >= 0 && entry < int(m_entries.size()) &&
         (m_entries[entry].type == typeStorage || m_entries[entry].type == typeRoot);
}

QStringList CompoundFile::childNames(int entry) const {
  QStringList names;
  for (int c : children(entry)) names << m_entries[c].name;
  return names;
}

QByteArray CompoundFile::streamData(int entry) const {
  if (!isStream(entry)) return {};
  const Entry& e = m_entries[entry];
  if (e.size >= m_miniCutoff) return readChain(e.start, e.size);
  // Small streams live in 64-byte sectors of the mini stream.
  QByteArray out;
  const quint64 limit = std::min<quint64>(e.size, quint64(m_miniStream.size()));
  quint32 n = e.start;
  quint32 steps = 0;
  while (n < maxRegularSector && quint64(out.size()) < limit) {
    if (++steps > m_miniFat.size() + 1) damaged();
    const qint64 at = qint64(n) * miniSectorSize;
    if (at >= m_miniStream.size()) break;
    const qint64 take =
        std::min<qint64>({miniSectorSize, m_miniStream.size() - at, qint64(limit) - out.size()});
    out.append(m_miniStream.constData() + at, take);
    if (n >= m_miniFat.size()) break;
    n = m_miniFat[n];
  }
  return out;
}
