// Draws a deck's slides to PNG files exactly as the slide viewer draws them:
// read for showing, laid out and painted by SlideScene. With a term, every
// slide marks it; with --hits, one image per occurrence shows that
// occurrence as the viewer shows a result row, and a line says where it is
// drawn (on the slide, in the band under it, or nowhere).
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "results/ResultsModel.h"
#include "results/ShownHit.h"
#include "results/gui/SlideScene.h"
#include "search/DeckSearch.h"
#include "search/OccurrenceSink.h"

namespace {
// Serves both as the option's default value and in its help text, so the two cannot differ.
constexpr int defaultWidth = 1280;
// main clamps --width to this range. 20000 becomes 8000, and a value that is not a number parses
// as 0 and becomes 200.
constexpr int smallestWidth = 200, largestWidth = 8000;

// Results go to stdout through here, while main sends its error messages to stderr, so a caller
// can read the two apart.
void say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

// The look of a slide as text, one line per shape, paragraph and run.
void dumpLook(const Slide& slide, int number) {
  say(QStringLiteral("slide %1").arg(number));
  // Shared by a shape's own text and by table cells; the caller's indent is what shows the
  // nesting.
  auto dumpText = [](const TextLook& t, const QString& indent) {
    for (const ParagraphLook& p : t.paragraphs)
      say(QStringLiteral("%1paragraph %2+%3 level %4 margin %5 indent %6 bullet %7 '%8' %9 %10% size %11")
              .arg(indent)
              .arg(p.start)
              .arg(p.length)
              .arg(p.level)
              .arg(p.marginLeft)
              .arg(p.indent)
              .arg(static_cast<int>(p.bullet.kind))
              .arg(p.bullet.kind == BulletLook::Kind::Number ? p.bullet.numbering : p.bullet.character)
              .arg(p.bullet.font)
              .arg(p.bullet.sizePercent)
              .arg(p.defaultSize));
    // The run's text goes in with the last arg call, so a "%8" in a slide's text is not taken for
    // a marker still to be filled. At most 40 characters of a run are printed.
    for (const RunLook& r : t.runs)
      say(QStringLiteral("%1run %2+%3 size %4 font '%5' symbol '%6'%7%8 \"%9\"")
              .arg(indent)
              .arg(r.start)
              .arg(r.length)
              .arg(r.size)
              .arg(r.font, r.symbolFont)
              .arg(r.bold ? QStringLiteral(" bold") : QString(),
                   r.italic ? QStringLiteral(" italic") : QString())
              .arg(t.text.mid(r.start, r.length).left(40)));
  };
  for (const ShapeLook& s : slide.look.shapes) {
    // The kind is printed as the number of its enumerator, so reordering that enumeration changes
    // the dump.
    say(QStringLiteral("  shape %1 '%2' kind %3 %4 (%5,%6 %7x%8) rotation %9")
            .arg(s.shape)
            .arg(s.where.name())
            .arg(static_cast<int>(s.kind))
            .arg(s.placed ? QStringLiteral("placed") : QStringLiteral("unplaced"))
            .arg(s.box.x)
            .arg(s.box.y)
            .arg(s.box.cx)
            .arg(s.box.cy)
            .arg(s.rotation));
    // Text and table are both optional: a shape with neither gives just its own line.
    if (s.text) dumpText(*s.text, QStringLiteral("    "));
    if (s.table)
      for (const TableLook::Cell& c : s.table->cells) {
        say(QStringLiteral("    cell %1").arg(c.where.name()));
        dumpText(c.text, QStringLiteral("      "));
      }
  }
}

// The hit of each occurrence the searches find, as its result row gives it.
class CollectedHits : public OccurrenceSink {
 public:
  // Keeps a reference, so the vector must outlive this sink.
  explicit CollectedHits(std::vector<ShownHit>& hits) : m_hits(hits) {}
  // Builds a result row first and lets shownHitOf turn it into a hit, so that an image takes the
  // same way from occurrence to mark as a row of the results list. An occurrence without a place
  // gets a default SlidePlace.
  void found(const Occurrence& o) override {
    ResultRow row;
    row.slide = QString::number(o.slide);
    row.text = o.text;
    row.term = o.term;
    row.options = o.options;
    row.place = HitPlace{o.shape, o.where ? *o.where : SlidePlace(), o.start, o.length};
    m_hits.push_back(shownHitOf(row));
  }

 private:
  std::vector<ShownHit>& m_hits;
};

// Lays out one slide, paints it into an image and saves that; false when the file cannot be saved.
// What it prints depends on marks.hit: the place of the hit beside the file name, or the file name
// alone.
bool render(const std::shared_ptr<const Deck>& deck, int slide, int width, const SlideScene::Marks& marks,
            const QString& file) {
  // A deck without a usable slide size is drawn as 4:3, which also avoids a division by zero.
  const double aspect = deck->slideWidth > 0 && deck->slideHeight > 0
                            ? static_cast<double>(deck->slideHeight) / static_cast<double>(deck->slideWidth)
                            : 0.75;
  // The margins are taken off before the aspect is applied and added back afterwards, so the page
  // itself keeps its proportions. Were the margin 10, a width of 1280 at 0.75 would give 1260 *
  // 0.75 + 20 = 965.
  const QSize canvas(
      width, static_cast<int>((width - 2 * SlideScene::pageMargin) * aspect) + 2 * SlideScene::pageMargin);
  // This first layout serves to find out whether there is a band and how high it is.
  SlideScene scene(deck, slide, QSizeF(canvas), marks);
  // Room for the band under a page of full width, when there is one.
  QSize size = canvas;
  // The image grows by the band's height and a margin above and below. The scene must then be laid
  // out again for the new size, because hitRect, page and band are asked of it later.
  if (!scene.band().isEmpty()) {
    size.setHeight(canvas.height() + static_cast<int>(scene.band().height()) + 2 * SlideScene::pageMargin);
    scene = SlideScene(deck, slide, QSizeF(size), marks);
  }
  // A new QImage holds uninitialised pixels, so the background too has to come from scene.paint.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  scene.paint(painter);
  // Painting must be finished before the image is saved.
  painter.end();
  if (!image.save(file)) return false;
  // The order of the tests matters: an empty rectangle has no place at all, and a hit in the band
  // lies outside the page, so it would be reported as off the page if the band were not asked
  // first.
  if (marks.hit) {
    const QRectF hit = scene.hitRect();
    say(QStringLiteral("%1\t%2").arg(file, hit.isEmpty()                   ? QStringLiteral("NOT SHOWN")
                                           : scene.hitInBand()             ? QStringLiteral("in the band")
                                           : !scene.page().intersects(hit) ? QStringLiteral("OFF THE PAGE")
                                                                           : QStringLiteral("on the slide")));
  } else {
    say(file);
  }
  return true;
}
}  // namespace

// Exit codes: 0 when all went well, 1 when an image could not be saved, 2 for wrong arguments, a
// folder that cannot be made or a deck that cannot be read.
int main(int argc, char** argv) {
  // Must come before QGuiApplication, which picks its platform when constructed. The offscreen
  // platform needs no display; a platform set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Draws a deck's slides to PNG files as the slide viewer does."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("deck"),
                               QStringLiteral("The presentation (.pptx, .ppt, .odp, ...)."));
  parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the PNG files go."));
  const QCommandLineOption term({QStringLiteral("t"), QStringLiteral("term")},
                                QStringLiteral("Mark this term."), QStringLiteral("term"));
  const QCommandLineOption matchCase(QStringLiteral("match-case"),
                                     QStringLiteral("Letters must match in case."));
  const QCommandLineOption hits(
      QStringLiteral("hits"),
      QStringLiteral("One image per occurrence of the term, shown as its result row."));
  const QCommandLineOption deep(QStringLiteral("deep"),
                                QStringLiteral("With --hits: also in groups, tables and notes."));
  const QCommandLineOption width({QStringLiteral("w"), QStringLiteral("width")},
                                 QStringLiteral("Image width in pixels (default %1).").arg(defaultWidth),
                                 QStringLiteral("pixels"), QString::number(defaultWidth));
  const QCommandLineOption slides(QStringLiteral("slide"), QStringLiteral("Only this slide (from 1)."),
                                  QStringLiteral("number"));
  const QCommandLineOption dump(QStringLiteral("dump-look"),
                                QStringLiteral("Print each slide's look as read instead of drawing it."));
  parser.addOptions({term, matchCase, hits, deep, width, slides, dump});
  parser.process(app);
  const QStringList arguments = parser.positionalArguments();
  // showHelp ends the program, so the code below can count on two arguments, and on a term when
  // --hits is given.
  if (arguments.size() != 2 || (parser.isSet(hits) && !parser.isSet(term))) parser.showHelp(2);
  const int pixels = std::clamp(parser.value(width).toInt(), smallestWidth, largestWidth);
  const QString path = arguments[0];
  QDir folder(arguments[1]);
  // Makes missing parent folders too, and succeeds when the folder already exists.
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "%s: cannot make the folder\n", qPrintable(arguments[1]));
    return 2;
  }

  std::shared_ptr<const Deck> deck;
  try {
    deck = std::make_shared<const Deck>(readPresentationFile(path, ReadDetail::Display));
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.description()));
    return 2;
  }
  // Drops the last suffix alone: "plan.v2.pptx" gives "plan.v2".
  const QString stem = QFileInfo(path).completeBaseName();
  // 0 stands for all slides.
  const int only = parser.isSet(slides) ? parser.value(slides).toInt() : 0;
  SlideScene::Marks marks;
  marks.term = parser.value(term);
  marks.options.matchCase = parser.isSet(matchCase);
  bool ok = true;

  // Dumping replaces drawing, so no PNG file is written and --hits has no effect.
  if (parser.isSet(dump)) {
    for (int s = 1; s <= static_cast<int>(deck->slides.size()); ++s)
      if (!only || s == only) dumpLook(deck->slides[static_cast<size_t>(s - 1)], s);
    return 0;
  }
  if (parser.isSet(hits)) {
    // Every occurrence as the results list has it, in its order, and each row's hit shown.
    std::vector<ShownHit> found;
    CollectedHits collect(found);
    searchDeck(*deck, path, termMatchers({marks.term}, marks.options), parser.isSet(deep), collect);
    // Counts the hits drawn, not those found: with --slide the file names start at hit001 on that
    // slide.
    int n = 0;
    for (const ShownHit& hit : found) {
      if (only && hit.slide != only) continue;
      SlideScene::Marks shown = marks;
      shown.hit = hit;
      const QString file = folder.filePath(
          QStringLiteral("%1-hit%2-slide%3.png").arg(stem).arg(++n, 3, 10, QLatin1Char('0')).arg(hit.slide));
      // render stands before "&& ok" so that it still runs after an earlier image failed; the
      // other way round, the first failure would skip all later images.
      ok = render(deck, hit.slide, pixels, shown, file) && ok;
    }
    if (n == 0) say(QStringLiteral("%1: no occurrence").arg(path));
  } else {
    for (int s = 1; s <= static_cast<int>(deck->slides.size()); ++s) {
      if (only && s != only) continue;
      const QString file =
          folder.filePath(QStringLiteral("%1-slide%2.png").arg(stem).arg(s, 3, 10, QLatin1Char('0')));
      ok = render(deck, s, pixels, marks, file) && ok;
    }
  }
  return ok ? 0 : 1;
}
