#include "app/Form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QUrl>

#include "BuildConfig.h"
#include "app/AppIcon.h"
#include "app/Twips.h"
#include "base/AppTitle.h"
#include "base/ErrorTrap.h"
#include "base/PathHelpers.h"
#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "chrome/gui/SkinFramework.h"
#include "files/SampleFiles.h"
#include "host/DeckStoreUrlSetting.h"
#include "search/HostChecks.h"
#include "ui_Form1.h"

namespace {
// The draw (from 1 to 100) on which start-up opens the maker's home page.
constexpr int homePageDraw = 7;
// The buttons' face; a .ui font holds whole points only.
constexpr double buttonPointSize = 11.25;

const QString helpText = QStringLiteral(
    "This program works with PowerPoint Presentations like .ppt and .pptx but not PowerPoint Shows like "
    ".pps");

// Gives the view's model a column with this caption. The two lists' models
// belong to their own parts of the window, which set them up before start-up
// runs; their models either accept the caption or already report it. A view
// still without a model gets a plain one.
void addListColumn(QTreeView& view, int column, const QString& caption) {
  QAbstractItemModel* model = view.model();
  if (!model) {
    model = new QStandardItemModel(&view);
    view.setModel(model);
  }
  if (auto* plain = qobject_cast<QStandardItemModel*>(model); plain && plain->columnCount() <= column)
    plain->setColumnCount(column + 1);
  if (model->columnCount() <= column) throw Failure(QStringLiteral("Index out of bounds"));
  if (!model->setHeaderData(column, Qt::Horizontal, caption) &&
      model->headerData(column, Qt::Horizontal).toString() != caption)
    throw Failure(QStringLiteral("The column caption cannot be set"));
}
}  // namespace

Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_services(std::move(services)) {
  m_ui->setupUi(this);
  m_appTitle = shortAppTitle();
  for (QPushButton* button : findChildren<QPushButton*>()) {
    QFont face = button->font();
    face.setPointSizeF(buttonPointSize);
    button->setFont(face);
  }
  for (QTreeView* list : {m_ui->ListView1, m_ui->ListView2})
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Every control keeps the window's font as its own: when the window's style
  // sheet is set again (the skin), Qt gives controls that merely inherit a font
  // the application's font instead.
  for (QWidget* control : findChildren<QWidget*>())
    if (!control->testAttribute(Qt::WA_SetFont)) control->setFont(control->font());
  scaleDesignToScreen();
  setUpOptions();
  setUpChrome();
  setUpPresentationList();
  setUpSearch();
  setUpResults();
  setUpSets();
}

Form1::~Form1() = default;

void Form1::scaleDesignToScreen() {
  const double factor = logicalDpiX() / designDpi;
  if (qFuzzyCompare(factor, 1.0)) return;
  const auto scaled = [factor](const QRect& r) {
    return QRect(qRound(r.x() * factor), qRound(r.y() * factor), qRound(r.width() * factor),
                 qRound(r.height() * factor));
  };
  QList<QWidget*> designed = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* frame : {static_cast<QWidget*>(m_ui->Frame1), static_cast<QWidget*>(m_ui->Frame2)})
    designed += frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* control : designed) control->setGeometry(scaled(control->geometry()));
  setMinimumSize(qRound(minimumWidth() * factor), qRound(minimumHeight() * factor));
  resize(qRound(width() * factor), qRound(height() * factor));
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (filterPresentationListEvent(watched, event)) return true;
  if (filterChromeEvent(watched, event)) return true;
  if (filterResultsEvent(watched, event)) return true;
  if (watched == m_ui->Combo1 && event->type() == QEvent::FocusIn) {
    // Closing the drop-down or coming back to the window is not entering the list.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Combo1_GotFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Form_Unload: the program ends with its window; every setting was written when it changed.
  event->accept();
  QCoreApplication::quit();
}

QString Form1::appTitle() const {
  return m_appTitle;
}

bool Form1::Form_Load() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "Form_Load"));
  SettingsStore& settings = m_services.settings;

  trap.run(100, [&] { applySkinIfPresent(); });

  const QString handPointerFile = QDir(m_services.programFolder).filePath(QStringLiteral("HAND-M.CUR"));
  if (trap.test(104, [&] { return PathExists(handPointerFile); }))
    trap.run(106, [&] { loadHandPointer(handPointerFile); });

  trap.run(108, [&] {
    if (m_services.drawOneToHundred() == homePageDraw)
      m_services.openUrl(QUrl(QString::fromUtf8(BuildConfig::homePage)));
  });
  if (trap.test(108, [&] { return settings.read(SettingsKey::Snapshot, QString()).isEmpty(); }))
    trap.run(108, [&] { RecordSampleFiles(settings, m_services.programFolder); });

  trap.run(126, [&] { setWindowTitle(QString::fromUtf8(BuildConfig::productTitle)); });
  trap.run(126, [&] { setWindowIcon(appIcon()); });
  trap.run(126, [&] { m_appTitle = shortAppTitle(); });

  setUpListColumns(trap);

  trap.run(144, [&] { m_ui->Text1->setText(settings.read(SettingsKey::Text1)); });
  restoreTermList(trap);

  // The four stored values are taken before any is applied: selecting a button
  // stores its frame's pair, which must not overwrite the partner's value still
  // to be restored (both stored as "True": the one applied last wins).
  const QString stored1 = settings.read(SettingsKey::Option1);
  const QString stored2 = settings.read(SettingsKey::Option2);
  const QString stored3 = settings.read(SettingsKey::Option3);
  const QString stored4 = settings.read(SettingsKey::Option4);
  trap.run(162, [&] { setOption(m_ui->Option1, SettingsStore::toBool(stored1)); });
  trap.run(164, [&] { setOption(m_ui->Option2, SettingsStore::toBool(stored2)); });
  trap.run(166, [&] { setOption(m_ui->Option3, SettingsStore::toBool(stored3)); });
  trap.run(168, [&] { setOption(m_ui->Option4, SettingsStore::toBool(stored4)); });
  trap.run(169, [&] {
    m_ui->Check1->setChecked(SettingsStore::toBool(settings.read(SettingsKey::SearchInside)));
  });
  for (QCheckBox* box : {m_ui->Check2, m_ui->Check3, m_ui->Check4})
    trap.run(169, [&] { box->setChecked(SettingsStore::toBool(settings.read(matchBoxKey(box)))); });
  trap.run(169, [&] { m_ui->Text2->setText(DeckStoreUrlSetting(settings, m_services.prompts).shown()); });

  bool hostAvailable = true;
  trap.run(170, [&] { hostAvailable = CheckPowerPointInstalled(m_services.hosts, m_services.prompts); });
  return hostAvailable;
}

void Form1::setUpListColumns(ErrorTrap& trap) {
  QTreeView& files = *m_ui->ListView1;
  QTreeView& results = *m_ui->ListView2;
  trap.run(128, [&] { addListColumn(files, 0, QStringLiteral("PowerPoint File(s)")); });
  trap.run(130, [&] { files.setColumnWidth(0, twipsToPixels(*this, 7000)); });
  trap.run(132, [&] { addListColumn(results, 0, QStringLiteral("File")); });
  trap.run(134, [&] { addListColumn(results, 1, QStringLiteral("Slide #")); });
  trap.run(136, [&] { addListColumn(results, 2, QStringLiteral("Found Text")); });
  trap.run(138, [&] { results.setColumnWidth(0, twipsToPixels(*this, 3000)); });
  trap.run(140, [&] { results.setColumnWidth(1, twipsToPixels(*this, 1000)); });
  trap.run(142, [&] { results.setColumnWidth(2, twipsToPixels(*this, 3000)); });
}

void Form1::PushButton11_Click() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "PushButton11_Click"));
  trap.run(100, [&] { m_services.prompts.message(helpText, appTitle(), Prompts::Buttons::Ok); });
}

// ---- search options ----

void Form1::setUpOptions() {
  connect(m_ui->PushButton11, &QPushButton::clicked, this, [this] { PushButton11_Click(); });
  for (QRadioButton* button : {m_ui->Option1, m_ui->Option2, m_ui->Option3, m_ui->Option4}) {
    connect(button, &QRadioButton::toggled, this,
            [this, button](bool checked) { optionToggled(button, checked); });
    // The buttons are not auto-exclusive (a frame may show none selected), so a
    // click on the selected one would clear it: it stays selected and counts as a click.
    connect(button, &QRadioButton::clicked, this, [button](bool checked) {
      if (!checked) button->setChecked(true);
    });
  }
  connect(m_ui->Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
  for (QCheckBox* box : {m_ui->Check2, m_ui->Check3, m_ui->Check4})
    connect(box, &QCheckBox::toggled, this, [this, box] { matchBoxClicked(box); });
  connect(m_ui->Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
  // Written once typed, not on each keystroke: a password half typed never reaches the settings.
  connect(m_ui->Text2, &QLineEdit::editingFinished, this, [this] { Text2_LostFocus(); });
  m_ui->Combo1->installEventFilter(this);
}

QRadioButton* Form1::partnerOf(QRadioButton* button) const {
  if (button == m_ui->Option1) return m_ui->Option2;
  if (button == m_ui->Option2) return m_ui->Option1;
  if (button == m_ui->Option3) return m_ui->Option4;
  return m_ui->Option3;
}

void Form1::optionToggled(QRadioButton* button, bool checked) {
  if (!checked) return;
  if (QRadioButton* partner = partnerOf(button); partner->isChecked()) partner->setChecked(false);
  runOptionClick(button);
}

void Form1::runOptionClick(QRadioButton* button) {
  if (button == m_ui->Option1)
    Option1_Click();
  else if (button == m_ui->Option2)
    Option2_Click();
  else if (button == m_ui->Option3)
    Option3_Click();
  else
    Option4_Click();
}

void Form1::setOption(QRadioButton* button, bool selected) {
  // Selecting runs the click handling through the toggle; a button already
  // selected stays as it is.
  button->setChecked(selected);
}

void Form1::writeUntrapped(const char* key, const QString& value) {
  try {
    m_services.settings.write(QLatin1String(key), value);
  } catch (const std::exception& e) {
    // These handlers run on every keystroke and click: say it once, not each time.
    if (m_untrappedWriteFailed) return;
    m_untrappedWriteFailed = true;
    m_services.prompts.message(describeFailure(e), appTitle(), Prompts::Buttons::Ok, Prompts::Icon::Warning);
  }
}

void Form1::Option1_Click() {
  writeUntrapped(SettingsKey::Option1, SettingsStore::boolText(m_ui->Option1->isChecked()));
  writeUntrapped(SettingsKey::Option2, SettingsStore::boolText(m_ui->Option2->isChecked()));
}

void Form1::Option2_Click() {
  Option1_Click();
}

void Form1::Option3_Click() {
  writeUntrapped(SettingsKey::Option3, SettingsStore::boolText(m_ui->Option3->isChecked()));
  writeUntrapped(SettingsKey::Option4, SettingsStore::boolText(m_ui->Option4->isChecked()));
}

void Form1::Option4_Click() {
  Option3_Click();
}

void Form1::Text1_Change() {
  writeUntrapped(SettingsKey::Text1, m_ui->Text1->text());
  setOption(m_ui->Option3, true);
}

void Form1::Combo1_GotFocus() {
  setOption(m_ui->Option4, true);
}

void Form1::Check1_Click() {
  writeUntrapped(SettingsKey::SearchInside, SettingsStore::boolText(m_ui->Check1->isChecked()));
}

const char* Form1::matchBoxKey(const QCheckBox* box) const {
  if (box == m_ui->Check2) return SettingsKey::WholeWords;
  if (box == m_ui->Check3) return SettingsKey::LooseMatch;
  return SettingsKey::UseRegex;
}

void Form1::matchBoxClicked(QCheckBox* box) {
  writeUntrapped(matchBoxKey(box), SettingsStore::boolText(box->isChecked()));
}

void Form1::Text2_LostFocus() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "Text2_LostFocus"));
  const QString typed = m_ui->Text2->text();
  // What is kept is shown before anything can fail: a password typed does not stay on screen.
  trap.run(100, [&] { m_ui->Text2->setText(DeckStoreUrlSetting::kept(typed)); });
  trap.run(102,
           [&] { DeckStoreUrlSetting(m_services.settings, m_services.prompts).save(typed, appTitle()); });
}

MatchOptions Form1::matchOptions() const {
  MatchOptions o;
  o.matchCase = m_ui->Option1->isChecked();
  o.wholeWords = m_ui->Check2->isChecked();
  o.loose = m_ui->Check3->isChecked();
  o.regex = m_ui->Check4->isChecked();
  return o;
}
