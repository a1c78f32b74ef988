#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/ByteSource.h"

struct zip;
struct zip_source;
struct libdeflate_decompressor;
struct ZipLibraryFile;

// How far one archive may expand. The defaults are generous for real decks;
// tests pass smaller ones.
struct ZipLimits {
  // Uncompressed bytes of one entry. Text parts of real decks stay far below
  // (a slide with thousands of shapes is a few MB); media are never inflated.
  qint64 entryBytes = qint64(128) << 20;
  // Uncompressed bytes of all entries read from one file, so that a file of
  // many moderate entries cannot expand without end either.
  qint64 totalBytes = qint64(1) << 30;
  // Entries in the central directory. Large real decks hold a few thousand
  // parts; each listed entry costs the zip library memory before any is read.
  qint64 entries = 200000;
};

// A zip archive (a package: .pptx, .odp, ...), in memory or read from its
// file as needed, read entry by entry. Only the entries asked for are read
// and inflated, each whole into a buffer sized from the central directory, so
// large media are never touched. Every failure throws Failure with a
// description a user can act on.
//
// The plain archives that presentation programs write (one disk, no zip64,
// no archive comment, ASCII names; entry comments and plain extra fields such
// as time stamps are passed over) are indexed straight from their central
// directory; anything else goes through the zip library, which copes with
// every variant and says what is wrong.
class ZipArchive {
 public:
  // The source (its bytes or its file) must outlive the archive. Throws
  // Failure when it is not a zip archive, or a damaged or truncated one.
  explicit ZipArchive(const ByteSource& source, const ZipLimits& limits = ZipLimits());
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entry index of a name, compared without regard to ASCII case as
  // package part names are; -1 when there is none.
  qint64 find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) >= 0; }
  // The whole uncompressed content of an entry. Throws Failure when it is
  // missing, damaged, encrypted, compressed in a way packages never are, or
  // over one of the limits above.
  QByteArray read(std::string_view name);
  // The same into `out`, whose memory is used again when it is large enough.
  void read(std::string_view name, QByteArray& out);
  // Uncompressed bytes handed out so far.
  qint64 bytesRead() const { return m_bytesRead; }

 private:
  // An entry as the central directory describes it.
  struct Entry {
    std::string_view name;  // as stored
    quint16 method = 0;
    quint32 crc = 0;
    qint64 compressedSize = 0;
    qint64 size = 0;
    qint64 localHeader = 0;
  };

  // Indexes a plain archive without the zip library; false (nothing kept) for anything else.
  bool indexPlainArchive();
  void openWithLibrary();
  // Throws what reading the file failed with inside the zip library, if it did.
  void rethrowFileFailure() const;
  void addToIndex(std::string_view name, qint64 index);
  // read() of the entry at an index.
  void readIndex(qint64 index, QByteArray& out);
  // The entry's compressed bytes (plain archives), checked against its local header.
  QByteArrayView storedBytes(const Entry& entry);
  QByteArray rawBytes(qint64 index, qint64 size, const QString& name);

  ByteSource m_source;
  ZipLimits m_limits;
  // Read from a file: its central directory (the names point into it) and
  // the entry being read.
  QByteArray m_directory;
  QByteArray m_scratch;
  // The file as the zip library reads it, when it reads one.
  std::unique_ptr<ZipLibraryFile> m_libraryFile;
  zip_source* m_librarySource = nullptr;
  zip* m_archive = nullptr;
  libdeflate_decompressor* m_inflater = nullptr;
  std::vector<Entry> m_entries;  // of a plain archive; empty when the zip library holds the archive
  // Part names compare without regard to ASCII case.
  struct NameHash {
    size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Name -> entry, open addressing with linear probing in one allocation (an
  // archive is opened per file, and a node per name cost more than the
  // look-ups); the names live in the bytes, the directory or the zip library.
  struct Slot {
    std::string_view name;
    qint64 index = -1;  // -1: empty
  };
  std::vector<Slot> m_index;  // a power of two in size, at most half full
  void reserveIndex(size_t names);
  qint64 m_bytesRead = 0;
};
