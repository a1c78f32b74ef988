// deckscour-window-bench: a search run in the real window (offscreen, with
// prompts that answer at once) against the command line over the same files
// and term. Measures the first (cold) and a repeated (warm) run, how often the
// window repainted during the run, how soon a stop click ends it, and how the
// results list copes with 100,000 rows. Rows must match the corpus manifest.
//
//   deckscour-window-bench --dir DIR [--find PATH] [--runs N] [--rows N]
//
// Exit status 0 when every count matched, 1 otherwise, 2 on a usage error.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <map>
#include <memory>

#include "BenchCorpus.h"
#include "BenchProcess.h"
#include "app/Form1.h"
#include "base/HeapTuning.h"
#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "host/BuiltInHost.h"
#include "host/StoredDecks.h"
#include "results/ResultsModel.h"
#include "store/DeckStore.h"
#include "ui_Form1.h"

namespace {

// Answers every box at once and keeps the messages.
class AnsweringPrompts : public Prompts {
 public:
  QStringList messages;
  Answer message(const QString& text, const QString&, Buttons buttons, Icon) override {
    messages << text;
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  QString input(const QString&, const QString&, const QString&) override { return QString(); }
  QStringList openFiles(const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&) override { return QString(); }
  QString browseForFolder(const QString&, const QString&) override { return QString(); }
};

// Counts paint events by object (to see what a run repaints).
class AllPaints : public QObject {
 public:
  std::map<QString, int> byName;
  bool eventFilter(QObject* o, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QString n = o->objectName();
      if (n.isEmpty() && o->parent())
        n = o->parent()->objectName() + QStringLiteral("/") + o->metaObject()->className();
      ++byName[n];
    }
    return false;
  }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One window with its own host factory (so its cache starts empty), shown
// offscreen, the files listed and the term typed.
struct Window {
  QTemporaryDir settingsDir;
  QTemporaryDir programFolder;
  AnsweringPrompts prompts;
  SettingsStore settings{settingsDir.filePath(QStringLiteral("settings.ini"))};
  BuiltInHostFactory hosts;
  std::unique_ptr<Form1> form;

  Window(const QStringList& files, const QString& term, std::shared_ptr<DeckStore> store = nullptr)
      : hosts(nullptr, systemFiles(), std::move(store)) {
    form = std::make_unique<Form1>(Form1Services{prompts, settings, hosts, programFolder.path(),
                                                 [] { return 1; }, [](const QUrl&) { return true; }});
    form->Form_Load();
    form->show();
    for (const QString& f : files) form->presentationList().append(f);
    ui().Option3->setChecked(true);
    ui().Option2->setChecked(true);  // ignore case
    ui().Text1->setText(term);
    QCoreApplication::processEvents();
  }
  Ui::Form1& ui() { return form->ui(); }
  int rows() { return form->resultsModel().count(); }
  void click() { QTest::mouseClick(ui().PushButton7, Qt::LeftButton); }
  // One whole run; its time in seconds.
  double search() {
    prompts.messages.clear();
    QElapsedTimer t;
    t.start();
    click();
    return t.nsecsElapsed() / 1e9;
  }
  bool saidDone() const { return prompts.messages.contains(QStringLiteral("Done.")); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  keepFreedHeapMemory();  // as the window does
  QApplication app(argc, argv);
  QString dir;
  QString find = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-find");
  int runs = 3;
  int manyRows = 100000;
  bool storeOnce = false;
  QStringList a = app.arguments();
  if (a.removeAll(QStringLiteral("--store-once")) > 0) storeOnce = true;
  for (int i = 1; i + 1 < a.size(); i += 2) {
    if (a[i] == "--dir")
      dir = a[i + 1];
    else if (a[i] == "--find")
      find = a[i + 1];
    else if (a[i] == "--runs")
      runs = std::max(1, a[i + 1].toInt());
    else if (a[i] == "--rows")
      manyRows = a[i + 1].toInt();
    else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(a[i]));
      return 2;
    }
  }
  BenchManifest m;
  if (dir.isEmpty() || !readBenchManifest(dir, m)) {
    std::fprintf(stderr, "usage: deckscour-window-bench --dir CORPUS [--find PATH] [--runs N] [--rows N]\n");
    return 2;
  }
  QStringList files;
  for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
    files << fi.absoluteFilePath();
  const qint64 expected = m.rowsIgnoreCase;
  if (storeOnce) {
    // One search by a new window with the deck store: its seconds and rows.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QCoreApplication::setApplicationName(QStringLiteral("Deckscour"));
    auto store = StoredDecks::openUserStore(
        SettingsStore(), [](const QString& w) { std::fprintf(stderr, "%s\n", qPrintable(w)); });
    Window w(files, m.needle, std::shared_ptr<DeckStore>(std::move(store)));
    const double seconds = w.search();
    std::printf("%.3f %d\n", seconds, w.rows());
    return w.rows() == expected && w.saidDone() ? 0 : 1;
  }
  bool allOk = true;
  auto check = [&](bool ok) {
    allOk = allOk && ok;
    return ok ? "" : "  WRONG";
  };
  std::printf("window against command line: %lld decks, term \"%s\", ignore case, %lld rows expected\n",
              static_cast<long long>(files.size()), qPrintable(m.needle), static_cast<long long>(expected));
  std::printf("%-44s %9s %9s %9s\n", "run", "seconds", "decks/s", "rows");

  const ProcessRun cli = bestRun({find, m.needle, QDir(dir).absolutePath()}, runs);
  std::printf("%-44s %9.3f %9.0f %9lld%s\n", "deckscour-find (default jobs)", cli.seconds,
              files.size() / cli.seconds, static_cast<long long>(cli.lines),
              check(cli.lines == expected && cli.exitCode == 0));

  // Cold runs, each in a new window with an empty cache; the last one is kept
  // for the warm run.
  double cold = 1e300;
  int paints = 0, viewPaints = 0, listPaints = 0, windowPaints = 0;
  std::unique_ptr<Window> w;
  for (int r = 0; r < runs; ++r) {
    w = std::make_unique<Window>(files, m.needle);
    PaintCounter bar, view, list, window;
    w->ui().ProgressBar1->installEventFilter(&bar);
    w->ui().ListView2->viewport()->installEventFilter(&view);
    w->ui().ListView1->viewport()->installEventFilter(&list);
    w->form->installEventFilter(&window);
    AllPaints all;
    if (qEnvironmentVariableIsSet("DECKSCOUR_BENCH_PAINTS")) qApp->installEventFilter(&all);
    const double s = w->search();
    qApp->removeEventFilter(&all);
    for (const auto& [name, n] : all.byName) std::printf("  paints of %s: %d\n", qPrintable(name), n);
    w->ui().ProgressBar1->removeEventFilter(&bar);
    w->ui().ListView2->viewport()->removeEventFilter(&view);
    w->ui().ListView1->viewport()->removeEventFilter(&list);
    w->form->removeEventFilter(&window);
    check(w->rows() == expected && w->saidDone());
    if (s < cold) {
      cold = s;
      paints = bar.paints;
      viewPaints = view.paints;
      listPaints = list.paints;
      windowPaints = window.paints;
    }
  }
  std::printf("%-44s %9.3f %9.0f %9d%s\n", "window search, first (cold cache)", cold, files.size() / cold,
              w->rows(), check(w->rows() == expected && w->saidDone()));
  const double warm = w->search();
  std::printf("%-44s %9.3f %9.0f %9d%s\n", "window search, repeat (warm cache)", warm, files.size() / warm,
              w->rows(), check(w->rows() == expected && w->saidDone()));
  w.reset();

  // A stop click during a cold run, about a third of the way in.
  double stopAnswered = 0;
  int stoppedRows = 0;
  bool stopOk = false;
  {
    Window s(files, m.needle);
    QElapsedTimer t;
    QTimer::singleShot(static_cast<int>(cold * 1000 / 3), [&] {
      t.start();
      s.click();
    });
    s.search();
    stopAnswered = t.isValid() ? t.nsecsElapsed() / 1e6 : -1;
    stoppedRows = s.rows();
    stopOk = t.isValid() && !s.saidDone() &&
             s.ui().PushButton7->text() == QStringLiteral("Start Searching") && stoppedRows < expected;
  }

  // The results list with many rows: appended in a stream as a run appends
  // them, with events handled in between, then scrolled through and cleared.
  double appendSeconds = 0, scrollSeconds = 0, clearSeconds = 0;
  {
    Window l(QStringList(), m.needle);
    ResultsModel& results = l.form->resultsModel();
    const QString text = QStringLiteral("Quarterly review: Training path for the new sales team, phase two");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < manyRows; ++i) {
      results.append(files.value(i % std::max<qsizetype>(files.size(), 1)), 1 + i % 20, text, m.needle);
      if (i % 50 == 49) QCoreApplication::processEvents();  // a run yields once per file
    }
    results.flush();
    QCoreApplication::processEvents();
    appendSeconds = t.nsecsElapsed() / 1e9;
    t.restart();
    QScrollBar* bar = l.ui().ListView2->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
      bar->setValue(bar->maximum() * step / 20);
      l.ui().ListView2->viewport()->repaint();
    }
    scrollSeconds = t.nsecsElapsed() / 1e9;
    t.restart();
    results.clear();
    QCoreApplication::processEvents();
    clearSeconds = t.nsecsElapsed() / 1e9;
  }

  std::printf("\nwindow first run / command line: %.2fx (target at most 1.30x)\n", cold / cli.seconds);
  std::printf("warm repeat %.1fx faster than the first run\n", cold / warm);
  std::printf(
      "repaints during the first run: progress bar %d (%.0f per second), results list %d, file list %d, "
      "window %d\n",
      paints, paints / cold, viewPaints, listPaints, windowPaints);
  std::printf("stop clicked a third of the way in: run ended %.1f ms later, %d rows kept, no \"Done.\"%s\n",
              stopAnswered, stoppedRows, check(stopOk));
  std::printf("results list, %d rows: appended in %.3f s, scrolled through in %.3f s, cleared in %.3f s\n",
              manyRows, appendSeconds, scrollSeconds, clearSeconds);
  std::printf("%s\n", allOk ? "row counts: all match the manifest" : "row counts or stop: MISMATCH");
  return allOk ? 0 : 1;
}
