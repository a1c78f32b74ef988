/*
 * Builds the window from its designed form, then runs one setup step per area. Events from watched
 * controls pass through the list's filter, then the chrome's, and last QWidget's; the first to
 * return true ends the chain.
 */
#include "app/gui/Form1.h"

#include "ui_Form1.h"

#include <QEvent>

Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_services(std::move(services)) {
  // The setup steps use the form's widgets, so these must exist first.
  m_ui->setupUi(this);
  setUpOptions();
  setUpChrome();
  setUpPresentationList();
  setUpSearch();
  setUpResults();
  setUpSets();
}

Form1::~Form1() = default;

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (filterPresentationListEvent(watched, event)) return true;
  if (filterChromeEvent(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

QString Form1::appTitle() const { return m_appTitle; }

bool Form1::Form_Load() {
  m_appTitle = QStringLiteral("Deckscour");
  return true;
}

void Form1::PushButton11_Click() {}
void Form1::setUpOptions() {}
void Form1::Option1_Click() {}
void Form1::Option2_Click() {}
void Form1::Option3_Click() {}
void Form1::Option4_Click() {}
void Form1::Text1_Change() {}
void Form1::Combo1_GotFocus() {}
