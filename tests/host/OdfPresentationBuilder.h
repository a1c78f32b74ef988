#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

#include "DeckDescription.h"

// Test-only writer of OpenDocument presentations: a zip package with a
// mimetype entry, content.xml and styles.xml.
QByteArray buildOdfPresentation(const DeckDescription& deck);

// The content.xml that buildOdfPresentation writes, for tests that edit it.
QByteArray odfContentXml(const DeckDescription& deck);
// A presentation's content.xml body (the children of office:presentation) in
// a full document with the usual namespace declarations.
QByteArray odfContentDocument(const QByteArray& presentationBody);

// A zip package of the given entries (name, contents), in order; the first is
// stored uncompressed, as the mimetype entry must be.
QByteArray buildZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries);

// The package around a content.xml (mimetype and a styles.xml with a 28 x 15.75 cm page).
QByteArray odfPackage(const QByteArray& contentXml,
                      const QByteArray& mimetype = "application/vnd.oasis.opendocument.presentation");
