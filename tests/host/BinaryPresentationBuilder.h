#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "DeckDescription.h"

// Test-only writer of legacy .ppt files: just the records the reader needs
// (document, slide list, slides with their drawings, user edits, persist
// directories) inside an OLE2 compound file written by libgsf.
struct BinaryPresentationOptions {
  // Text boxes keep their text in the slide list and refer to it by index, as
  // title and body placeholders do; otherwise each shape holds its own text.
  bool textInSlideList = false;
  // Text boxes written as WordArt: the text among the drawing properties.
  bool wordArt = false;
  // 8-bit text records where the text allows it.
  bool byteText = false;
  // An earlier save: the file then holds this deck first and the described
  // deck as an incremental save over it, rewriting only the slides that differ.
  const DeckDescription* earlierSave = nullptr;
  // The newest edit names an encryption session.
  bool encryptedEdit = false;
  // Extra records appended to the client text box of every text shape (fields).
  QByteArray extraTextRecords;
  // Speaker notes by slide (an empty text: no notes page).
  QStringList notes;
  // Groups give their members places: a frame of 1000 units wide and 100
  // high for each member, the members one below the other in it.
  bool placedGroupMembers = false;
};

QByteArray buildBinaryPresentation(const DeckDescription& deck,
                                   const BinaryPresentationOptions& options = {});

// The two streams of such a file, for tests that alter them before wrapping.
struct BinaryPresentationStreams {
  QByteArray currentUser;
  QByteArray document;
};
BinaryPresentationStreams buildBinaryPresentationStreams(const DeckDescription& deck,
                                                         const BinaryPresentationOptions& options = {});
QByteArray wrapBinaryPresentation(const BinaryPresentationStreams& streams);

// A record: header (version/instance, type, length) and body.
QByteArray pptRecord(quint16 type, const QByteArray& body, quint16 instance = 0, bool container = false);

// An OLE2 compound file holding the given streams (name, contents).
QByteArray buildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams);
