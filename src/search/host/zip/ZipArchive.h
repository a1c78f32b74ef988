#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

struct zip;
struct zip_source;
struct libdeflate_decompressor;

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

// A zip archive held in memory (a package: .pptx, .odp, ...), read entry by
// entry. Only the entries asked for are inflated, each whole into a buffer
// sized from the central directory, so large media are never touched. Every
// failure throws Failure with a description a user can act on.
class ZipArchive {
 public:
  // `bytes` must outlive the archive. Throws Failure when it is not a zip
  // archive, or a damaged or truncated one.
  explicit ZipArchive(QByteArrayView bytes, const ZipLimits& limits = ZipLimits());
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
  QByteArray readIndex(qint64 index);
  // Uncompressed bytes handed out so far.
  qint64 bytesRead() const { return m_bytesRead; }

 private:
  QByteArray rawBytes(qint64 index, qint64 size, const QString& name);

  QByteArrayView m_bytes;
  ZipLimits m_limits;
  zip_source* m_source = nullptr;
  zip* m_archive = nullptr;
  libdeflate_decompressor* m_inflater = nullptr;
  std::unordered_map<std::string, qint64> m_index;  // lower-case name -> entry
  qint64 m_bytesRead = 0;
};
