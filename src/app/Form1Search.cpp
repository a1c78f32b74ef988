#include <QElapsedTimer>
#include <QEvent>

#include "app/Form1.h"
#include "base/Failure.h"
#include "base/Prompts.h"
#include "base/TermMatcher.h"
#include "results/ResultsModel.h"
#include "search/OccurrenceSink.h"
#include "search/SearchRun.h"
#include "ui_Form1.h"

namespace {
// The progress bar reads %m, %v and %p in its text as numbers; a file name
// holding one of them keeps it through an invisible joiner after the '%'.
QString progressFormatOf(const QString& text) {
  QString format;
  format.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    format += text[i];
    if (text[i] == QLatin1Char('%') && i + 1 < text.size() && QStringView(u"mvp").contains(text[i + 1]))
      format += QChar(0x2060);  // WORD JOINER
  }
  return format;
}

// Paints of the progress bar during a run, at most about one every
// repaintIntervalMs. Its value and text change with every file, far faster
// than anyone can read them, and each paint costs more than searching a deck
// already read. The bar's state is always current; a change that comes
// within repaintIntervalMs of the last paint is painted with the next change
// after that, or when the run ends.
class ProgressPaints : public QObject {
 public:
  // About one frame of a 60 Hz screen: more paints show nothing more.
  static constexpr int repaintIntervalMs = 16;

  explicit ProgressPaints(QWidget* bar) : m_bar(bar) { m_bar->installEventFilter(this); }
  ~ProgressPaints() override {
    m_bar->removeEventFilter(this);
    paintNow();  // the run is over (done or stopped): what it last set shows
  }
  // Paints what the bar holds now, also a change held back: a modal box about
  // to open keeps the bar from being painted until it closes.
  void paintNow() {
    m_bar->setUpdatesEnabled(true);
    if (m_changed) m_bar->repaint();
  }
  // Called before each change of the bar.
  void beforeChange() {
    m_changed = true;
    const bool recent = m_lastPaint.isValid() && m_lastPaint.elapsed() < repaintIntervalMs;
    if (!m_bar->updatesEnabled()) {
      if (!recent) {
        m_bar->setUpdatesEnabled(true);  // schedules a paint
        m_paintPending = true;
      }
      return;
    }
    if (m_paintPending) return;  // the paint to come shows this change too
    if (recent) {
      m_bar->setUpdatesEnabled(false);
      return;
    }
    m_paintPending = true;
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      m_lastPaint.start();
      m_paintPending = false;
      m_changed = false;
    }
    return false;
  }

 private:
  QWidget* m_bar;
  QElapsedTimer m_lastPaint;
  bool m_paintPending = false;
  bool m_changed = false;  // since the last paint
};

// The run's prompts: every box it opens comes after the bar shows what the
// run last set on it ("Done." over the reset bar, a report over the file it
// names).
class PromptsAfterPaint : public Prompts {
 public:
  PromptsAfterPaint(Prompts& prompts, ProgressPaints& paints) : m_prompts(prompts), m_paints(paints) {}
  Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override {
    m_paints.paintNow();
    return m_prompts.message(text, title, buttons, icon);
  }
  QString input(const QString& prompt, const QString& title, const QString& defaultText) override {
    m_paints.paintNow();
    return m_prompts.input(prompt, title, defaultText);
  }
  QStringList openFiles(const QString& title, const QString& filter) override {
    m_paints.paintNow();
    return m_prompts.openFiles(title, filter);
  }
  QString saveFile(const QString& title, const QString& filter) override {
    m_paints.paintNow();
    return m_prompts.saveFile(title, filter);
  }
  QString browseForFolder(const QString& prompt, const QString& initialFolder) override {
    m_paints.paintNow();
    return m_prompts.browseForFolder(prompt, initialFolder);
  }

 private:
  Prompts& m_prompts;
  ProgressPaints& m_paints;
};

// The window as the search run reads and changes it.
class Form1SearchWindow : public SearchRunWindow {
 public:
  explicit Form1SearchWindow(Form1& form) : m_form(form), m_ui(form.ui()), m_paints(m_ui.ProgressBar1) {}

  QString caption() override { return m_ui.PushButton7->text(); }
  void setCaption(const QString& caption) override { m_ui.PushButton7->setText(caption); }
  void setMousePointer(int pointer) override { m_form.setMousePointer(pointer); }
  void setProgressValue(int value) override {
    m_paints.beforeChange();
    m_ui.ProgressBar1->setValue(value);
  }
  void setProgressText(const QString& text) override {
    m_paints.beforeChange();
    m_ui.ProgressBar1->setFormat(progressFormatOf(text));
  }
  void clearResults() override { m_form.resultsModel().clear(); }
  int fileCount() override { return m_form.presentationList().count(); }
  QString file(int i) override {
    const PresentationListModel& files = m_form.presentationList();
    if (i < 1 || i > files.count()) throw Failure(QStringLiteral("Index out of bounds"));
    return files.text(i - 1);
  }
  bool searchForThis() override { return m_ui.Option3->isChecked(); }
  bool searchForMultiple() override { return m_ui.Option4->isChecked(); }
  QString searchText() override { return m_ui.Text1->text(); }
  QStringList terms() override {
    QStringList items;
    for (int k = 0; k < m_ui.Combo1->count(); ++k) items << m_ui.Combo1->itemText(k);
    return items;
  }
  MatchOptions matching() override { return m_form.matchOptions(); }
  bool searchInside() override { return m_ui.Check1->isChecked(); }

  ProgressPaints& paints() { return m_paints; }

 private:
  Form1& m_form;
  Ui::Form1& m_ui;
  ProgressPaints m_paints;
};
// The run's occurrences become rows of the results list, each with the stamp
// its file had when it was searched (looked at once per file), so that the
// viewer can say when the file has changed since.
class ResultsListSink : public OccurrenceSink {
 public:
  explicit ResultsListSink(ResultsModel& results) : m_results(results) {}
  void found(const Occurrence& o) override {
    if (o.path != m_stampedPath) {
      m_stampedPath = o.path;
      m_stamp = regularFileStamp(o.path);
    }
    m_results.append(o.path, o.slide, o.text, o.term, o.options,
                     HitPlace{o.shape, o.where ? *o.where : SlidePlace(), o.start, o.length}, m_stamp);
  }

 private:
  ResultsModel& m_results;
  QString m_stampedPath;
  std::optional<FileStamp> m_stamp;
};
}  // namespace

void Form1::setUpSearch() {
  connect(m_ui->PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
  // Enter in the search box starts a search as the button does; during a run
  // it stops nothing (only the button does).
  connect(m_ui->Text1, &QLineEdit::returnPressed, this, [this] {
    if (m_ui->PushButton7->text() == SearchRun::startCaption()) PushButton7_Click();
  });
}

void Form1::PushButton7_Click() {
  Form1SearchWindow window(*this);
  // A term the options cannot search for (an invalid pattern) is said before anything is read.
  if (m_ui->PushButton7->text() == SearchRun::startCaption()) {
    const QStringList terms = window.searchForThis() ? QStringList{window.searchText()} : window.terms();
    if (const QString wrong = termsError(terms, matchOptions()); !wrong.isEmpty()) {
      m_services.prompts.message(wrong, appTitle(), Prompts::Buttons::Ok, Prompts::Icon::Critical);
      return;
    }
  }
  PromptsAfterPaint prompts(m_services.prompts, window.paints());
  ResultsListSink sink(*m_results);
  SearchRun(window, m_services.hosts, prompts, sink, StopRequested).click();
}
