#pragma once

#include <QString>
#include <QtGlobal>

// A size for a message: whole megabytes from one megabyte up, else bytes.
inline QString sizeText(qint64 bytes) {
  return bytes >= (qint64(1) << 20) ? QString::number(bytes >> 20) + QStringLiteral(" MB")
                                    : QString::number(bytes) + QStringLiteral(" bytes");
}
