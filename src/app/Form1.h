#pragma once

#include <QCursor>
#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/MatchOptions.h"
#include "base/MousePointer.h"
#include "files/ListReorder.h"
#include "files/PresentationListModel.h"

namespace Ui {
class Form1;
}
class Prompts;
class SettingsStore;
class HostFactory;
class QUrl;
class QMimeData;
class PresentationListFillers;
class QRadioButton;
class QCheckBox;
class QCloseEvent;
class ErrorTrap;
class SkinFramework;
class ResultsModel;
class SlideViewer;
class SlideShower;

// What the window needs from outside; tests pass fakes.
struct Form1Services {
  Prompts& prompts;
  SettingsStore& settings;
  HostFactory& hosts;
  QString programFolder;                     // where the optional files and Samples/ are looked for
  std::function<int()> drawOneToHundred;     // the start-up's one-in-a-hundred draw
  std::function<bool(const QUrl&)> openUrl;  // hands a file, folder or address to the desktop
  // Hands the host the window's slide viewer, where it shows a result at its
  // slide (null once the viewer is gone). None: the host shows nothing.
  std::function<void(SlideShower*)> showSlidesIn = nullptr;
};

// The main window. It owns the controls (from Form1.ui, named as designed) and
// keeps the handler names; each handler opens its error trap and delegates to
// the subsystem class that owns the behaviour.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(Form1Services services, QWidget* parent = nullptr);
  ~Form1() override;

  Ui::Form1& ui() { return *m_ui; }
  const Form1Services& services() const { return m_services; }

  // ---- start-up, help, options (Form1.cpp) ----
  // Runs the start-up sequence; false when the program must end.
  bool Form_Load();
  void PushButton11_Click();
  void Option1_Click();
  void Option2_Click();
  void Option3_Click();
  void Option4_Click();
  void Text1_Change();
  void Combo1_GotFocus();
  // "Also inside groups, tables and notes" changed (clicked, or set by the program).
  void Check1_Click();
  // "Whole words", "Accents and typography", "Regular expression" changed.
  void matchBoxClicked(QCheckBox* box);
  // How the search's terms match, as the case options and the three boxes say.
  MatchOptions matchOptions() const;
  // The team deck store's URL typed (Enter, or leaving the box): kept without a password.
  void Text2_LostFocus();
  // The short application title every untitled message box shows.
  QString appTitle() const;

  // ---- window pointer and hover (Form1Chrome.cpp) ----
  // 0 default, 11 busy (hourglass), 99 the hand pointer.
  int mousePointer() const { return m_mousePointer; }
  void setMousePointer(int value);
  bool isBusy() const { return m_mousePointer == MousePointer::Hourglass; }
  void buttonHover();
  void surfaceHover();
  void PushButton7_MouseMove();

  // ---- presentation list (Form1Files.cpp) ----
  // The list of input files (ListView1's model); rows count from 0.
  PresentationListModel& presentationList() { return *m_presentationList; }
  void PushButton3_Click();
  void PushButton4_Click();
  void PushButton6_Click();
  void PushButton9_Click();
  // Removal (Delete key, code 46; double-click), refused while busy.
  void ListView1_KeyDown(int keyCode);
  void ListView1_DblClick();
  // Drag-to-reorder: `row` is the clicked entry; positions are the pointer's
  // place in the list's viewport and on the screen.
  void ListView1_ItemClick(int row);
  void ListView1_MouseDown();
  void ListView1_MouseMove(const QPoint& position, const QPointF& screenPosition);
  void ListView1_MouseUp();
  // Drops: true when the dragged data is a list of local files (a file
  // manager's URI list); anything else is refused.
  bool ListView1_OLEDragOver(const QMimeData* data) const;
  void ListView1_OLEDragDrop(const QMimeData* data);
  // What a drop of these paths adds (folders walked, anything else as given);
  // the paths a desktop hands over on the command line come this way too.
  void addDroppedPaths(const QStringList& paths);

  // ---- search run (Form1Search.cpp) ----
  void PushButton7_Click();

  // ---- results (Form1Results.cpp) ----
  void PushButton2_Click();
  void PushButton5_Click();
  void PushButton8_Click();
  void PushButton10_Click();
  ResultsModel& resultsModel() { return *m_results; }
  // The slide viewer "Open Selected File and Go To" shows results in.
  SlideViewer& slideViewer() { return *m_viewer; }

  // ---- term list (Form1Sets.cpp) ----
  void PushButton12_Click();
  void PushButton14_Click();
  void PushButton15_Click();
  void PushButton16_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each part of the window sets up its own controls and connections.
  void setUpOptions();
  // The settings key of a matching option's box.
  const char* matchBoxKey(const QCheckBox* box) const;
  void setUpChrome();
  void setUpPresentationList();
  void setUpSearch();
  void setUpResults();
  void setUpSets();
  // Event filters of each part; true when the event was consumed.
  bool filterChromeEvent(QObject* watched, QEvent* event);
  bool filterPresentationListEvent(QObject* watched, QEvent* event);
  bool filterResultsEvent(QObject* watched, QEvent* event);

  std::unique_ptr<Ui::Form1> m_ui;
  Form1Services m_services;
  int m_mousePointer = 0;

  // ---- start-up, help, options state ----
  QString m_appTitle;
  // Closing the window ends the program (Form_Unload).
  void closeEvent(QCloseEvent* event) override;
  // Twips of the design to pixels of this screen; moves the designed controls when the dpi is not 96.
  void scaleDesignToScreen();
  void setUpListColumns(ErrorTrap& trap);
  // Selects a button (deselecting its partner) or deselects it alone; selecting runs its click handling.
  void setOption(QRadioButton* button, bool selected);
  QRadioButton* partnerOf(QRadioButton* button) const;
  void optionToggled(QRadioButton* button, bool checked);
  void runOptionClick(QRadioButton* button);
  // The untrapped handlers' settings writes: a failure is shown once, not on every keystroke.
  void writeUntrapped(const char* key, const QString& value);
  bool m_untrappedWriteFailed = false;

  // ---- chrome state ----
  void applySkinIfPresent();
  void loadHandPointer(const QString& path);
  void applyMousePointer();
  void paintDesignColours();
  std::unique_ptr<SkinFramework> m_skin;   // SkinFramework1
  QCursor m_handPointer{Qt::ArrowCursor};  // the custom pointer image; the arrow until HAND-M.CUR is loaded
  QHash<QWidget*, QCursor> m_designedCursors;  // controls with a pointer of their own (the text box's I-beam)

  // ---- presentation list state ----
  PresentationListFillers listFillers();
  PresentationListModel* m_presentationList = nullptr;  // a child made after ListView1, so deleted after it
  std::unique_ptr<ListReorder> m_listReorder;

  // ---- search run state ----
  bool StopRequested = false;

  // ---- results state ----
  // Enter on a result row, or a double-click: that row, opened as "Open Selected File and Go To" does.
  void openResultRow(int row);
  ResultsModel* m_results = nullptr;  // child of the window
  SlideViewer* m_viewer = nullptr;    // a window of its own, deleted with this one

  // ---- term list state ----
  void restoreTermList(ErrorTrap& trap);
  QStringList termEntries() const;
  // Appends an entry, leaving the selection as it was; fails past the list's capacity.
  void addTermEntry(const QString& entry);
};
