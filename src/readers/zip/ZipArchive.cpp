#include "readers/zip/ZipArchive.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "base/AsciiBytes.h"
#include "base/Failure.h"
#include "base/SizeText.h"
#include "readers/LittleEndian.h"

namespace {

// Sizes and signatures of the zip records read here.
constexpr qint64 endRecordSize = 22;
constexpr qint64 zip64LocatorSize = 20;
constexpr qint64 directoryEntrySize = 46;
constexpr qint64 localHeaderSize = 30;
// Room for a local header's extra fields (most writers put none, some a time
// stamp or padding), read with it in the hope of reaching the data at once.
constexpr qint64 localExtraRoom = 64;
constexpr quint32 endRecordSignature = 0x06054b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 directoryEntrySignature = 0x02014b50;
constexpr quint16 encryptedFlag = 1;
constexpr quint32 zip64Marker = 0xFFFFFFFF;

// One inflater per thread, kept: allocating one per archive costs more than
// inflating a small part.
libdeflate_decompressor* threadInflater() {
  struct Holder {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Holder() { libdeflate_free_decompressor(d); }
  };
  thread_local Holder holder;
  return holder.d;
}

// Whether every byte is ASCII and none is 0, eight at a time.
bool asciiWithoutNul(std::string_view s) {
  constexpr quint64 ones = 0x0101010101010101ULL, highs = ones * 0x80;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    quint64 x;
    std::memcpy(&x, s.data() + i, 8);
    if ((x & highs) || ((x - ones) & ~x & highs)) return false;
  }
  for (; i < s.size(); ++i)
    if (s[i] == '\0' || uchar(s[i]) >= 0x80) return false;
  return true;
}

// Whether a directory record's extra fields are well formed and none of
// them is one the zip library would act on: zip64 sizes, or a name or
// comment in Unicode.
bool onlyPlainExtraFields(std::string_view extra) {
  constexpr quint16 zip64Field = 0x0001, unicodeComment = 0x6375, unicodePath = 0x7075;
  const char* p = extra.data();
  size_t left = extra.size();
  while (left > 0) {
    if (left < 4) return false;
    const quint16 id = u16(p);
    const size_t length = u16(p + 2);
    if (id == zip64Field || id == unicodeComment || id == unicodePath || 4 + length > left) return false;
    p += 4 + length;
    left -= 4 + length;
  }
  return true;
}

Failure damaged(const QString& what) {
  return Failure(QStringLiteral("The file is damaged: ") + what);
}

}  // namespace

// A file as the zip library reads it: through the archive's source, so that
// it meets the same checks as the archive's own reads.
struct ZipLibraryFile {
  const ByteSource* source = nullptr;
  qint64 offset = 0;
  zip_error_t error{};
  // What reading failed with; the library only says that it failed, and an
  // exception must not pass through it.
  std::exception_ptr failure;
};

namespace {
zip_int64_t readLibraryFile(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* file = static_cast<ZipLibraryFile*>(userdata);
  const qint64 size = file->source->size();
  switch (command) {
    case ZIP_SOURCE_OPEN:
      file->offset = 0;
      return 0;
    case ZIP_SOURCE_READ:
      try {
        const qint64 wanted = static_cast<qint64>(std::min<zip_uint64_t>(length, zip_uint64_t(size)));
        const qint64 n = file->source->copy(file->offset, wanted, static_cast<char*>(data));
        file->offset += n;
        return n;
      } catch (...) {
        file->failure = std::current_exception();
        zip_error_set(&file->error, ZIP_ER_READ, EIO);
        return -1;
      }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(size);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(file->offset), zip_uint64_t(size),
                                                            data, length, &file->error);
      if (to < 0) return -1;
      file->offset = to;
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return file->offset;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}
}  // namespace

ZipArchive::ZipArchive(const ByteSource& source, const ZipLimits& limits)
    : m_source(source), m_limits(limits) {
  m_inflater = threadInflater();
  if (!m_inflater) throw Failure(QStringLiteral("Out of memory"));
  if (!indexPlainArchive()) openWithLibrary();
}

bool ZipArchive::indexPlainArchive() {
  const qint64 size = m_source.size();
  if (size < endRecordSize) return false;
  // The end record, and where a zip64 locator would be before it.
  const qint64 tailSize = std::min(size, endRecordSize + zip64LocatorSize);
  const QByteArrayView tail = m_source.read(size - tailSize, tailSize, m_scratch);
  const char* end = tail.data() + tailSize - endRecordSize;
  // The end record last (no archive comment), one disk, no zip64.
  if (u32(end) != endRecordSignature || u16(end + 20) != 0) return false;
  if (tailSize == endRecordSize + zip64LocatorSize && u32(tail.data()) == zip64LocatorSignature) return false;
  if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != u16(end + 10)) return false;
  const qint64 count = u16(end + 10);
  const qint64 directorySize = u32(end + 12);
  const qint64 directoryOffset = u32(end + 16);
  if (directoryOffset + directorySize != size - endRecordSize) return false;
  if (count > m_limits.entries) return false;  // the zip library's path says so

  // Names are kept as views of the directory: of the bytes in memory, or of a copy read from the file.
  const char* const base = m_source.read(directoryOffset, directorySize, m_directory).data();
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(count));
  qint64 at = 0;
  for (qint64 i = 0; i < count; ++i) {
    if (at + directoryEntrySize > directorySize) return false;
    const char* e = base + at;
    if (u32(e) != directoryEntrySignature) return false;
    const quint16 flags = u16(e + 8);
    const qint64 nameLength = u16(e + 28);
    const qint64 extraLength = u16(e + 30), commentLength = u16(e + 32);
    if ((flags & encryptedFlag) || u16(e + 34) != 0) return false;
    Entry entry;
    entry.method = u16(e + 10);
    entry.crc = u32(e + 16);
    const quint32 compressed = u32(e + 20), plain = u32(e + 24), local = u32(e + 42);
    if (compressed == zip64Marker || plain == zip64Marker || local == zip64Marker) return false;
    entry.compressedSize = compressed;
    entry.size = plain;
    entry.localHeader = local;
    at += directoryEntrySize;
    if (nameLength == 0 || at + nameLength > directorySize) return false;
    entry.name = std::string_view(base + at, static_cast<size_t>(nameLength));
    // Package part names are ASCII (anything else is percent-encoded).
    if (!asciiWithoutNul(entry.name)) return false;
    at += nameLength;
    // Extra fields (time stamps, padding) and comments are passed over; only
    // the library reads the fields that change what an entry is.
    if (at + extraLength + commentLength > directorySize ||
        !onlyPlainExtraFields(std::string_view(base + at, static_cast<size_t>(extraLength))))
      return false;
    at += extraLength + commentLength;
    entries.push_back(entry);
  }
  if (at != directorySize) return false;

  m_entries = std::move(entries);
  reserveIndex(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) addToIndex(m_entries[i].name, static_cast<qint64>(i));
  return true;
}

void ZipArchive::reserveIndex(size_t names) {
  size_t size = 16;
  while (size < 2 * names) size *= 2;
  m_index.assign(size, Slot{});
}

void ZipArchive::addToIndex(std::string_view name, qint64 index) {
  const size_t mask = m_index.size() - 1;
  for (size_t at = NameHash()(name) & mask;; at = (at + 1) & mask) {
    Slot& slot = m_index[at];
    if (slot.index < 0) {
      slot = Slot{name, index};
      return;
    }
    if (NameEqual()(slot.name, name)) return;  // the first of duplicate names wins
  }
}

void ZipArchive::rethrowFileFailure() const {
  if (m_libraryFile && m_libraryFile->failure) std::rethrow_exception(m_libraryFile->failure);
}

void ZipArchive::openWithLibrary() {
  m_directory.clear();  // of an archive that turned out not to be plain
  zip_error_t error;
  zip_error_init(&error);
  if (m_source.inMemory()) {
    m_librarySource = zip_source_buffer_create(m_source.memory().data(),
                                               static_cast<zip_uint64_t>(m_source.size()), 0, &error);
  } else {
    m_libraryFile = std::make_unique<ZipLibraryFile>();
    m_libraryFile->source = &m_source;
    zip_error_init(&m_libraryFile->error);
    m_librarySource = zip_source_function_create(&readLibraryFile, m_libraryFile.get(), &error);
  }
  if (!m_librarySource) throw Failure(QStringLiteral("Out of memory"));
  m_archive = zip_open_from_source(m_librarySource, ZIP_RDONLY, &error);
  if (!m_archive) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    zip_source_free(m_librarySource);
    rethrowFileFailure();
    switch (code) {
      case ZIP_ER_NOZIP:
        throw Failure(QStringLiteral(
            "The file is not a zip package, or it is truncated (its zip directory is missing)"));
      case ZIP_ER_MULTIDISK:
        throw Failure(QStringLiteral("The file is one part of a split zip archive"));
      case ZIP_ER_MEMORY:
        throw Failure(QStringLiteral("Out of memory"));
      default:
        throw damaged(QStringLiteral("its zip directory is inconsistent or truncated"));
    }
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(m_archive, 0);
  if (count > m_limits.entries) {
    zip_discard(m_archive);
    m_archive = nullptr;
    throw Failure(QStringLiteral("The file lists %1 zip entries, more than the %2 a presentation can have")
                      .arg(count)
                      .arg(m_limits.entries));
  }
  reserveIndex(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names (kept by the library while the archive is open): package part
    // names are ASCII (non-ASCII is percent-encoded).
    if (const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
      addToIndex(name, i);
  }
}

ZipArchive::~ZipArchive() {
  if (m_archive) zip_discard(m_archive);  // also frees the source
  if (m_libraryFile) zip_error_fini(&m_libraryFile->error);
}

size_t ZipArchive::NameHash::operator()(std::string_view name) const {
  // Setting bit 5 of every byte maps upper-case ASCII letters onto lower-case
  // ones (and some other bytes onto each other, which only a hash may do).
  constexpr quint64 caseBits = 0x2020202020202020ULL;
  const size_t n = name.size();
  const char* p = name.data();
  if (n >= 16) {
    // Part names differ at their start, or in the number and extension at
    // their end: three words see those without walking every byte.
    quint64 a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 16, 8);
    std::memcpy(&c, p + n - 8, 8);
    quint64 h = ((a | caseBits) * 0x9E3779B97F4A7C15ULL) ^ ((b | caseBits) * 0xC2B2AE3D27D4EB4FULL) ^
                ((c | caseBits) * 0x165667B19E3779F9ULL) ^ n;
    // The products carry every byte into their high bits; bring those down (the table uses the low ones).
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
  size_t h = 1469598103934665603ULL;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ (static_cast<uchar>(p[i]) | 0x20u)) * 1099511628211ULL;
  return h;
}

bool ZipArchive::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;  // names are mostly asked for as written
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

qint64 ZipArchive::find(std::string_view name) const {
  if (m_index.empty()) return -1;
  const size_t mask = m_index.size() - 1;
  for (size_t at = NameHash()(name) & mask;; at = (at + 1) & mask) {
    const Slot& slot = m_index[at];
    if (slot.index < 0) return -1;
    if (NameEqual()(slot.name, name)) return slot.index;
  }
}

QByteArray ZipArchive::read(std::string_view name) {
  QByteArray out;
  read(name, out);
  return out;
}

void ZipArchive::read(std::string_view name, QByteArray& out) {
  const qint64 index = find(name);
  if (index < 0)
    throw Failure(
        QStringLiteral("The file is incomplete: the part %1 is missing").arg(QString::fromUtf8(name)));
  readIndex(index, out);
}

QByteArray ZipArchive::rawBytes(qint64 index, qint64 size, const QString& name) {
  QByteArray raw(size, Qt::Uninitialized);
  zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!file) {
    rethrowFileFailure();
    throw damaged(QStringLiteral("the entry %1 cannot be found in the zip data").arg(name));
  }
  const zip_int64_t got = size ? zip_fread(file, raw.data(), static_cast<zip_uint64_t>(size)) : 0;
  zip_fclose(file);
  if (got != size) {
    rethrowFileFailure();
    throw damaged(QStringLiteral("the entry %1 is truncated").arg(name));
  }
  return raw;
}

QByteArrayView ZipArchive::storedBytes(const Entry& entry) {
  const auto name = [&] {
    return QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
  };
  const qint64 local = entry.localHeader;
  // Only the lengths of the local header are used (its signature is not
  // checked, as the zip library does not check it either).
  if (local + localHeaderSize > m_source.size())
    throw damaged(QStringLiteral("the entry %1 cannot be found in the zip data").arg(name()));
  // One read for the header and the data after it, guessing the header's
  // length from the directory's name and a little room for extra fields; a
  // second only where the guess falls short.
  const qint64 guess = localHeaderSize + static_cast<qint64>(entry.name.size()) + localExtraRoom;
  const QByteArrayView head =
      m_source.read(local, std::min(m_source.size() - local, guess + entry.compressedSize), m_scratch);
  const qint64 data = localHeaderSize + u16(head.data() + 26) + u16(head.data() + 28);  // from `local`
  if (local + data + entry.compressedSize > m_source.size())
    throw damaged(QStringLiteral("the entry %1 is truncated").arg(name()));
  if (data + entry.compressedSize <= head.size()) return head.sliced(data, entry.compressedSize);
  return m_source.read(local + data, entry.compressedSize, m_scratch);
}

void ZipArchive::readIndex(qint64 index, QByteArray& out) {
  // What the central directory says of the entry, from either index. The
  // name is only needed for a message: a plain archive's is made then.
  QString libraryName;
  qint64 size = 0, compressedSize = 0;
  int method = 0;
  std::optional<quint32> crc;
  const Entry* plain = nullptr;
  if (!m_entries.empty() || !m_archive) {
    if (index < 0 || index >= static_cast<qint64>(m_entries.size()))
      throw damaged(QStringLiteral("a zip entry cannot be read"));
    plain = &m_entries[static_cast<size_t>(index)];
    size = plain->size;
    compressedSize = plain->compressedSize;
    method = plain->method;
    crc = plain->crc;
  } else {
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
      throw damaged(QStringLiteral("a zip entry cannot be read"));
    libraryName = QString::fromUtf8(st.name ? st.name : "");
    const QString& name = libraryName;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & needed) != needed) throw damaged(QStringLiteral("the entry %1 has no sizes").arg(name));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      throw Failure(QStringLiteral("The part %1 is encrypted").arg(name));
    if (st.size > static_cast<zip_uint64_t>(m_limits.entryBytes))
      size = m_limits.entryBytes + 1;  // refused below; the library's sizes may exceed qint64
    else
      size = static_cast<qint64>(st.size);
    // The compressed data lies inside the file, so a larger size is a lie (refused below).
    compressedSize = st.comp_size > static_cast<zip_uint64_t>(m_source.size())
                         ? m_source.size() + 1
                         : static_cast<qint64>(st.comp_size);
    method = st.comp_method;
    if (st.valid & ZIP_STAT_CRC) crc = st.crc;
  }

  const auto name = [&] {
    return plain ? QString::fromLatin1(plain->name.data(), static_cast<qsizetype>(plain->name.size()))
                 : libraryName;
  };
  if (size > m_limits.entryBytes)
    throw Failure(
        QStringLiteral("The part %1 expands to more than %2, more than a presentation part can hold "
                       "(a zip bomb?)")
            .arg(name(), sizeText(m_limits.entryBytes)));
  if (m_bytesRead + size > m_limits.totalBytes)
    throw Failure(
        QStringLiteral("The file expands to more than %1 of text parts, more than a presentation can "
                       "hold (a zip bomb?)")
            .arg(sizeText(m_limits.totalBytes)));
  if (compressedSize > m_source.size())
    throw damaged(QStringLiteral("the entry %1 is larger than the file").arg(name()));

  if (method == ZIP_CM_STORE) {
    if (compressedSize != size)
      throw damaged(QStringLiteral("the sizes of the entry %1 disagree").arg(name()));
    if (plain) {
      const QByteArrayView stored = storedBytes(*plain);
      out.resize(stored.size());
      std::memcpy(out.data(), stored.data(), static_cast<size_t>(stored.size()));
    } else {
      out = rawBytes(index, size, libraryName);
    }
  } else if (method == ZIP_CM_DEFLATE) {
    // A plain archive's data is inflated where it lies; the library's is copied out first.
    QByteArray copied;
    QByteArrayView compressed;
    if (plain) {
      compressed = storedBytes(*plain);
    } else {
      copied = rawBytes(index, compressedSize, libraryName);
      compressed = copied;
    }
    out.resize(size);  // keeps the memory `out` has when that is enough
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(m_inflater, compressed.data(), static_cast<size_t>(compressedSize),
                                      out.data(), static_cast<size_t>(size), &produced);
    if (result != LIBDEFLATE_SUCCESS || produced != static_cast<size_t>(size))
      throw damaged(QStringLiteral("the compressed data of %1 is corrupt").arg(name()));
  } else {
    throw Failure(
        QStringLiteral("The part %1 uses a compression method presentations do not use").arg(name()));
  }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION  // lets a fuzzer's changed bytes reach the parts
  if (crc && libdeflate_crc32(0, out.constData(), static_cast<size_t>(size)) != *crc)
    throw damaged(QStringLiteral("the checksum of %1 does not match").arg(name()));
#endif
  m_bytesRead += size;
}
