/*
 * Opens a zip package held in memory and expands single entries from it, with limits on entry
 * count, entry size and total expanded size. libzip reads the directory and hands over raw entry
 * bytes; libdeflate does the expanding and the checksum. The constructor indexes the names once,
 * find looks them up, and read goes through find to readIndex, which checks the declared sizes
 * before it allocates. Each successful read adds to m_bytesRead, so the total limit spans the life
 * of the archive.
 */
#include "search/host/zip/ZipArchive.h"

#include <libdeflate.h>
#include <zip.h>

#include "app/Failure.h"

namespace {

QString sizeText(qint64 bytes) {
  // Megabytes are rounded down: 1572864 bytes gives 1 MB, while 1048575 is still shown in bytes.
  return bytes >= (qint64(1) << 20) ? QString::number(bytes >> 20) + QStringLiteral(" MB")
                                    : QString::number(bytes) + QStringLiteral(" bytes");
}

// Changes A to Z only, whatever the locale, so the bytes of non-ASCII names pass through as they
// are. The index and the lookups both use it, so PPT/Slide.xml finds ppt/slide.xml.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Failure damaged(const QString& what) {
  return Failure(QStringLiteral("The file is damaged: ") + what);
}

}  // namespace

ZipArchive::ZipArchive(QByteArrayView bytes, const ZipLimits& limits) : m_bytes(bytes), m_limits(limits) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so the bytes must
  // outlive this object.
  m_source = zip_source_buffer_create(bytes.data(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  if (!m_source) throw Failure(QStringLiteral("Out of memory"));
  m_archive = zip_open_from_source(m_source, ZIP_RDONLY, &error);
  if (!m_archive) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    // A failed open leaves the source to be freed here; after a successful one the archive owns it
    // and zip_discard is enough.
    zip_source_free(m_source);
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
    // The destructor does not run when a constructor throws, so the archive is released by hand,
    // here and below.
    zip_discard(m_archive);
    throw Failure(QStringLiteral("The file lists %1 zip entries, more than the %2 a presentation can have")
                      .arg(count)
                      .arg(m_limits.entries));
  }
  m_index.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names: package part names are ASCII (non-ASCII is percent-encoded).
    if (const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
      m_index.emplace(lowerAscii(name), i);  // the first of duplicate names wins
  }
  m_inflater = libdeflate_alloc_decompressor();
  if (!m_inflater) {
    zip_discard(m_archive);
    throw Failure(QStringLiteral("Out of memory"));
  }
}

ZipArchive::~ZipArchive() {
  libdeflate_free_decompressor(m_inflater);
  zip_discard(m_archive);  // also frees the source
}

qint64 ZipArchive::find(std::string_view name) const {
  const auto it = m_index.find(lowerAscii(name));
  return it == m_index.end() ? -1 : it->second;
}

QByteArray ZipArchive::read(std::string_view name) {
  const qint64 index = find(name);
  if (index < 0)
    throw Failure(
        QStringLiteral("The file is incomplete: the part %1 is missing").arg(QString::fromUtf8(name)));
  return readIndex(index);
}

QByteArray ZipArchive::rawBytes(qint64 index, qint64 size, const QString& name) {
  QByteArray raw(size, Qt::Uninitialized);
  zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!file) throw damaged(QStringLiteral("the entry %1 cannot be found in the zip data").arg(name));
  // An empty entry skips the read and counts as complete. A read error gives -1, which differs
  // from size and so is reported as truncated.
  const zip_int64_t got = size ? zip_fread(file, raw.data(), static_cast<zip_uint64_t>(size)) : 0;
  zip_fclose(file);
  if (got != size) throw damaged(QStringLiteral("the entry %1 is truncated").arg(name));
  return raw;
}

QByteArray ZipArchive::readIndex(qint64 index) {
  zip_stat_t st;
  zip_stat_init(&st);
  // find gives -1 for an unknown name, so a caller that passes it straight on ends up here.
  if (index < 0 || zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    throw damaged(QStringLiteral("a zip entry cannot be read"));
  const QString name = QString::fromUtf8(st.name ? st.name : "");
  const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  if ((st.valid & needed) != needed) throw damaged(QStringLiteral("the entry %1 has no sizes").arg(name));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw Failure(QStringLiteral("The part %1 is encrypted").arg(name));
  if (st.size > static_cast<zip_uint64_t>(m_limits.entryBytes))
    throw Failure(
        QStringLiteral("The part %1 expands to more than %2, more than a presentation part can hold "
                       "(a zip bomb?)")
            .arg(name, sizeText(m_limits.entryBytes)));
  const qint64 size = static_cast<qint64>(st.size);
  // A part read twice counts twice. With a limit of 100 and 80 already read, a part of 20 passes
  // and one of 21 fails.
  if (m_bytesRead + size > m_limits.totalBytes)
    throw Failure(
        QStringLiteral("The file expands to more than %1 of text parts, more than a presentation can "
                       "hold (a zip bomb?)")
            .arg(sizeText(m_limits.totalBytes)));
  // The compressed data lies inside the file, so a larger size is a lie.
  if (st.comp_size > static_cast<zip_uint64_t>(m_bytes.size()))
    throw damaged(QStringLiteral("the entry %1 is larger than the file").arg(name));
  const qint64 compressedSize = static_cast<qint64>(st.comp_size);

  QByteArray out;
  if (st.comp_method == ZIP_CM_STORE) {
    // Stored data is not compressed, so its two sizes must be equal.
    if (compressedSize != size) throw damaged(QStringLiteral("the sizes of the entry %1 disagree").arg(name));
    out = rawBytes(index, size, name);
  } else if (st.comp_method == ZIP_CM_DEFLATE) {
    const QByteArray compressed = rawBytes(index, compressedSize, name);
    out = QByteArray(size, Qt::Uninitialized);
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(m_inflater, compressed.constData(), static_cast<size_t>(compressedSize),
                                      out.data(), static_cast<size_t>(size), &produced);
    // Data that expands past size makes libdeflate fail, but data that ends short succeeds with a
    // smaller produced, so both are checked.
    if (result != LIBDEFLATE_SUCCESS || produced != static_cast<size_t>(size))
      throw damaged(QStringLiteral("the compressed data of %1 is corrupt").arg(name));
  } else {
    throw Failure(QStringLiteral("The part %1 uses a compression method presentations do not use").arg(name));
  }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION  // lets a fuzzer's changed bytes reach the parts
  // The entry was read raw, and the checksum covers the expanded data, so it can be compared only
  // now.
  if ((st.valid & ZIP_STAT_CRC) && libdeflate_crc32(0, out.constData(), static_cast<size_t>(size)) != st.crc)
    throw damaged(QStringLiteral("the checksum of %1 does not match").arg(name));
#endif
  // Added last, so a part that failed does not use up the total.
  m_bytesRead += size;
  return out;
}
