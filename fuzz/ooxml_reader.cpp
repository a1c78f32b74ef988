// Fuzz target: any bytes through the presentation reader. A Failure is the
// expected answer to bad input; anything else (a crash, a sanitizer report,
// another exception) is a bug.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "writer/PresentationWriter.h"

namespace {

// Seed packages from the project's writer, one for each way real files differ.
void writeSeeds(const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral(".")) || !dir.isEmpty()) return;
  using W = PresentationWriter;
  W::Item fields = W::Item::textBox({});
  fields.paragraphs = {{W::Run::plain(QStringLiteral("Slide ")),
                        W::Run::field(QStringLiteral("slidenum"), QStringLiteral("1")), W::Run::lineBreak(),
                        W::Run::plain(QStringLiteral("a & b <c>"))},
                       {}};
  W::Item alternate = W::Item::textBox(QStringLiteral("choice"));
  alternate.fallback = {W::Item::picture()};
  W::Description deck;
  deck.slides.push_back(
      {{W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
        W::Item::placeholderShape(W::PlaceholderType::Body, QStringLiteral("one\rtwo\x0Bthree")), fields,
        alternate, W::Item::placeholderShape(W::PlaceholderType::SlideNumber, QStringLiteral("1"))},
       QStringLiteral("notes")});
  deck.slides.push_back({{W::Item::table({{QStringLiteral("a"), QStringLiteral("b")}}),
                          W::Item::group({W::Item::textBox(QStringLiteral("member"))}), W::Item::connector(),
                          W::Item::rectangle(), W::Item::textBox(QStringLiteral("Grüße, 日本語"))},
                         {}});
  deck.slides.push_back({{W::Item::diagram({QStringLiteral("drawn"), QStringLiteral("node")}),
                          W::Item::diagram({QStringLiteral("typed only")}, false),
                          W::Item::chartFrame({QStringLiteral("title"),
                                               QStringLiteral("x"),
                                               QStringLiteral("y"),
                                               {QStringLiteral("series")},
                                               {QStringLiteral("category")}})},
                         {}});
  int n = 0;
  auto save = [&](W::Description d) { W::save(d, dir.filePath(QStringLiteral("seed%1.pptx").arg(++n))); };
  save(deck);
  deck.storeUncompressed = true;  // XML in the clear, so byte changes reach the XML scanner
  save(deck);
  deck.strict = true;
  save(deck);
  deck.strict = false;
  deck.slidePartNumbers = {2, 1};
  deck.orphanSlide = W::Slide{{W::Item::textBox(QStringLiteral("orphan"))}, {}};
  save(deck);
  save(W::Description{});
}

}  // namespace

// With DECKSCOUR_FUZZ_SEED_DIR set, an empty folder of that name is filled
// with seed packages before fuzzing starts (scripts/fuzz does this).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DECKSCOUR_FUZZ_SEED_DIR")) writeSeeds(QString::fromLocal8Bit(seeds));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Each way of reading: the texts alone, with boxes, and deep into groups,
  // tables, diagrams, charts and notes.
  for (const ReadDetail detail : {ReadDetail::TextOnly, ReadDetail::WithBoxes, ReadDetail::Deep}) {
    try {
      readPresentationBytes(bytes, detail);
    } catch (const Failure&) {
    }
  }
  return 0;
}
