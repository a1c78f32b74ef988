/*
 * Builds a folder of decks out of seeded filler text and counts, while placing the needle, how
 * many rows a search should list. One BenchRandom stream feeds deck, slide and box in turn through
 * the helpers, so adding, dropping or reordering a draw changes what is generated after it. The
 * counts are returned in a BenchManifest and saved beside the decks as manifest.json.
 * readBenchManifest loads that file again, and its result tells whether the corpus can be used as
 * it stands.
 */
#include "BenchCorpus.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

#include "BenchRandom.h"
#include "writer/PresentationWriter.h"

using W = PresentationWriter;

namespace {
using Random = BenchRandom;

// Filler words; none of them holds a piece of the needle.
constexpr std::array<const char*, 48> words = {
    "quarterly", "revenue", "growth",   "market",  "customer", "strategy", "roadmap", "delivery",
    "team",      "budget",  "review",   "target",  "launch",   "product",  "feature", "release",
    "quality",   "support", "partner",  "region",  "sales",    "forecast", "metric",  "outcome",
    "risk",      "plan",    "update",   "summary", "next",     "steps",    "owner",   "status",
    "project",   "scope",   "timeline", "cost",    "value",    "insight",  "data",    "survey",
    "results",   "goal",    "focus",    "action",  "item",     "phase",    "pilot",   "scale"};

// Takes one draw per word, so `count` also decides how far the stream moves on; words may repeat,
// and a count of 0 gives an empty string and draws nothing.
QString sentence(Random& r, int count) {
  QString s;
  for (int i = 0; i < count; ++i) {
    if (i) s += QLatin1Char(' ');
    s += QLatin1String(words[size_t(r.below(int(words.size())))]);
  }
  return s;
}

// exactCase records whether the text still has the capitals of benchNeedle, and so whether the row
// counts with "Match case" as well.
struct Needle {
  QString text;
  bool exactCase;
};

// Of the five values drawn, 0 gives lower case, 1 upper case and 2 to 4 the phrase as it is: of
// 100 needles about 60 count for both searches and 40 for "Ignore case" alone.
Needle pickNeedle(Random& r) {
  const QString base = QString::fromLatin1(benchNeedle);
  switch (r.below(5)) {
    case 0:
      return {base.toLower(), false};
    case 1:
      return {base.toUpper(), false};
    default:
      return {base, true};
  }
}
}  // namespace

BenchManifest writeBenchCorpus(const BenchCorpusLayout& layout, const QString& dir) {
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  BenchManifest m;
  m.layout = layout;
  m.needle = QString::fromLatin1(benchNeedle);
  Random r(layout.seed);
  for (int d = 0; d < layout.decks; ++d) {
    W::Description deck;
    for (int s = 0; s < layout.slides; ++s) {
      W::Slide slide;
      for (int b = 0; b < layout.boxes; ++b) {
        std::vector<W::Paragraph> paragraphs;
        const int count = 1 + r.below(3);
        for (int p = 0; p < count; ++p) paragraphs.push_back({W::Run::plain(sentence(r, 4 + r.below(10)))});
        // The draw is 0 to 999, so a share of 40 is met by the values 0 to 39, about 4% of the
        // boxes. It is taken for each box, whatever the share.
        if (r.below(1000) < layout.needlePerMille) {
          const Needle n = pickNeedle(r);
          // A single paragraph of the box is replaced, so a box adds one row at most. The
          // paragraphs were built with one run each, which is why front() holds the whole filler
          // sentence.
          W::Paragraph& para = paragraphs[size_t(r.below(count))];
          const QString before = para.front().text + QLatin1Char(' ');
          if (r.below(4) == 0) {
            // The needle split across two runs still makes one occurrence.
            para = {W::Run::plain(before + n.text.left(5)),
                    W::Run::plain(n.text.mid(5) + QStringLiteral(" end"))};
          } else {
            para = {W::Run::plain(before + n.text + QStringLiteral(" end"))};
          }
          ++m.rowsIgnoreCase;
          if (n.exactCase) ++m.rowsMatchCase;
        }
        const ShapeBox box{457200, 457200 + qint64(b) * 900000, 8229600, 800000};
        W::Item item = W::Item::textBox(QString(), box);
        item.paragraphs = std::move(paragraphs);
        slide.items.push_back(std::move(item));
      }
      // Places only a search inside shapes looks at: tables, groups, diagrams,
      // charts, notes. The needle there adds rows to that search alone. (The
      // diagrams and charts take no random numbers, so the rest of the corpus
      // is what it was without them.)
      const QString needle = QString::fromLatin1(benchNeedle);
      // The two sentences are drawn left to right, as a braced list guarantees; swapping the cells
      // would change the texts.
      if (s % 5 == 4)
        slide.items.push_back(
            W::Item::table({{QStringLiteral("Region"), needle}, {sentence(r, 2), sentence(r, 3)}}));
      if (s % 7 == 6)
        slide.items.push_back(W::Item::group({W::Item::textBox(needle), W::Item::textBox(sentence(r, 5))}));
      if (s % 4 == 3) slide.items.push_back(W::Item::picture());
      if (s % 6 == 5)
        slide.items.push_back(W::Item::diagram({QStringLiteral("Plan"), needle, QStringLiteral("Review")}));
      if (s % 8 == 7)
        slide.items.push_back(
            W::Item::chartFrame({QStringLiteral("Enrolment"),
                                 {},
                                 {},
                                 {QStringLiteral("Teams")},
                                 {QStringLiteral("North"), needle, QStringLiteral("South")}}));
      slide.notes = sentence(r, 12) + (s % 3 == 0 ? QStringLiteral(" ") + needle : QString());
      // These conditions must stay the same as those that place the needle above. With 20 slides
      // they hold 4, 2, 3, 2 and 7 times for table, group, diagram, chart and notes, which makes
      // 18 extra rows per deck.
      m.rowsDeep += (s % 5 == 4) + (s % 7 == 6) + (s % 6 == 5) + (s % 8 == 7) + (s % 3 == 0);
      deck.slides.push_back(std::move(slide));
    }
    // Padded to five digits, so that sorting by name keeps the deck order: deck 7 is
    // deck00007.pptx.
    const QString path = QStringLiteral("%1/deck%2.pptx").arg(dir).arg(d, 5, 10, QLatin1Char('0'));
    W::save(deck, path);
    m.bytes += QFileInfo(path).size();
  }
  // A search inside shapes lists the text box rows too, so they are added once, after the loop has
  // summed the extra places.
  m.rowsDeep += m.rowsIgnoreCase;
  // The seed is stored as text to keep all 64 unsigned bits; readBenchManifest turns it back with
  // toULongLong.
  QJsonObject o{{"decks", layout.decks},
                {"slides", layout.slides},
                {"boxes", layout.boxes},
                {"seed", QString::number(layout.seed)},
                {"needlePerMille", layout.needlePerMille},
                {"needle", m.needle},
                {"rowsMatchCase", m.rowsMatchCase},
                {"rowsIgnoreCase", m.rowsIgnoreCase},
                {"rowsDeep", m.rowsDeep},
                {"bytes", m.bytes}};
  QFile f(dir + QStringLiteral("/manifest.json"));
  if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(o).toJson());
  return m;
}

bool readBenchManifest(const QString& dir, BenchManifest& m) {
  QFile f(dir + QStringLiteral("/manifest.json"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Text that is not valid JSON gives an empty object, so the check below covers damage as well as
  // an empty file.
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  if (o.isEmpty()) return false;
  m.layout.decks = o["decks"].toInt();
  m.layout.slides = o["slides"].toInt();
  m.layout.boxes = o["boxes"].toInt();
  m.layout.seed = o["seed"].toString().toULongLong();
  m.layout.needlePerMille = o["needlePerMille"].toInt();
  m.needle = o["needle"].toString();
  m.rowsMatchCase = o["rowsMatchCase"].toInteger();
  m.rowsIgnoreCase = o["rowsIgnoreCase"].toInteger();
  m.rowsDeep = o["rowsDeep"].toInteger();
  m.bytes = o["bytes"].toInteger();
  // A missing key reads as 0, which is how an older manifest is told apart; `m` has been
  // overwritten by then even when the result is false.
  return m.rowsDeep > 0;  // a corpus written before it had diagrams and charts is written again
}
