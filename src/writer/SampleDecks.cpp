#include "writer/SampleDecks.h"

#include <QDir>

#include "base/Failure.h"

namespace {

using Writer = PresentationWriter;
using Item = Writer::Item;
using Kind = Writer::PlaceholderType;

constexpr qint64 emuPerInch = 914400;

ShapeBox inches(double x, double y, double cx, double cy) {
  auto emu = [](double v) { return static_cast<qint64>(v * emuPerInch); };
  return {emu(x), emu(y), emu(cx), emu(cy)};
}

Writer::Slide titleSlide(const QString& title, const QString& subtitle, const QString& notes = {}) {
  return {
      {Item::placeholderShape(Kind::CenteredTitle, title), Item::placeholderShape(Kind::Subtitle, subtitle)},
      notes};
}

Writer::Slide bulletSlide(const QString& title, const QString& body, const QString& notes = {}) {
  return {{Item::placeholderShape(Kind::Title, title), Item::placeholderShape(Kind::Body, body)}, notes};
}

// A footer with the slide number field, as most company templates have.
Item footer(const QString& text) {
  Item item = Item::textBox({}, inches(0.5, 7.0, 9.0, 0.3));
  item.name = QStringLiteral("Footer");
  item.paragraphs = {{Writer::Run::plain(text + QStringLiteral(" | Slide ")),
                      Writer::Run::field(QStringLiteral("slidenum"), QStringLiteral("1"))}};
  return item;
}

Writer::Description onboarding() {
  Writer::Description deck;
  deck.slides.push_back(
      titleSlide(QStringLiteral("New Starter Onboarding"), QStringLiteral("Your first 90 days at Quillmark"),
                 QStringLiteral("Welcome everyone; introduce the buddy scheme before the agenda.")));
  deck.slides.push_back(bulletSlide(QStringLiteral("Agenda"),
                                    QStringLiteral("Who we are\rHow we work\rYour training path\rTools and "
                                                   "accounts\rQuestions")));
  Writer::Slide path = bulletSlide(
      QStringLiteral("Your Training Path"),
      QStringLiteral("Week 1: company induction and IT set-up\rWeeks 2 to 4: role basics with your buddy\r"
                     "Month 2: first customer project\u000Bwith weekly reviews\rMonth 3: assessment and "
                     "next steps on the training path"));
  path.items.push_back(footer(QStringLiteral("New Starter Onboarding")));
  deck.slides.push_back(std::move(path));
  Writer::Slide tools;
  tools.items = {
      Item::placeholderShape(Kind::Title, QStringLiteral("Tools and Accounts")),
      Item::table(
          {{QStringLiteral("System"), QStringLiteral("What for"), QStringLiteral("Ask")},
           {QStringLiteral("Mail and calendar"), QStringLiteral("Everyday contact"),
            QStringLiteral("IT desk")},
           {QStringLiteral("Learning portal"), QStringLiteral("Courses on your training path"),
            QStringLiteral("Your manager")},
           {QStringLiteral("Expenses"), QStringLiteral("Travel and equipment"), QStringLiteral("Finance")}})};
  deck.slides.push_back(std::move(tools));
  deck.slides.push_back(bulletSlide(QStringLiteral("Questions?"),
                                    QStringLiteral("people@quillmark.example\rExtension 4410"),
                                    QStringLiteral("Hand out the printed training path summary.")));
  return deck;
}

Writer::Description salesReview() {
  Writer::Description deck;
  deck.slides.push_back(
      titleSlide(QStringLiteral("Quarterly Sales Review"), QStringLiteral("Q3, Northern Region")));
  deck.slides.push_back(bulletSlide(QStringLiteral("Highlights"),
                                    QStringLiteral("Revenue up 12% on Q2\rThree new enterprise accounts\r"
                                                   "Churn down to 4.1%")));
  Writer::Slide figures;
  figures.items = {Item::placeholderShape(Kind::Title, QStringLiteral("Revenue by Product Line")),
                   Item::table({{QStringLiteral("Line"), QStringLiteral("Q2"), QStringLiteral("Q3"),
                                 QStringLiteral("Change")},
                                {QStringLiteral("Subscriptions"), QStringLiteral("1.82m"),
                                 QStringLiteral("2.05m"), QStringLiteral("+13%")},
                                {QStringLiteral("Services"), QStringLiteral("0.64m"), QStringLiteral("0.70m"),
                                 QStringLiteral("+9%")},
                                {QStringLiteral("Hardware"), QStringLiteral("0.31m"), QStringLiteral("0.29m"),
                                 QStringLiteral("-6%")}}),
                   Item::textBox(QStringLiteral("Figures in EUR, unaudited"), inches(0.5, 6.4, 4.0, 0.4))};
  deck.slides.push_back(std::move(figures));
  Writer::Slide people;
  people.items = {
      Item::placeholderShape(Kind::Title, QStringLiteral("Team")),
      Item::group(
          {Item::textBox(QStringLiteral("Two account managers joined in August"), inches(0.5, 1.8, 4.2, 0.8)),
           Item::textBox(QStringLiteral("Both start the sales training path in October"),
                         inches(5.0, 1.8, 4.2, 0.8))}),
      Item::textBox(QStringLiteral("Training path completion: 8 of 11 reps"), inches(0.5, 3.2, 9.0, 0.6)),
      footer(QStringLiteral("Quarterly Sales Review"))};
  deck.slides.push_back(std::move(people));
  deck.slides.push_back(
      bulletSlide(QStringLiteral("Next Quarter"),
                  QStringLiteral("Close the two open tenders\rLaunch the partner programme\r"
                                 "Hire one pre-sales engineer")));
  return deck;
}

Writer::Description safetyBriefing() {
  Writer::Description deck;
  deck.slides.push_back(titleSlide(QStringLiteral("Workplace Safety Briefing"),
                                   QStringLiteral("Mandatory for all site staff")));
  deck.slides.push_back(
      bulletSlide(QStringLiteral("Fire Safety"),
                  QStringLiteral("Know your two nearest exits\rAssembly point: north car park\r"
                                 "Never prop fire doors open")));
  Writer::Slide firstAid;
  firstAid.items = {Item::placeholderShape(Kind::Title, QStringLiteral("First Aid")),
                    Item::placeholderShape(Kind::Body, QStringLiteral("First aiders wear green lanyards\r"
                                                                      "Kits are next to every kitchen")),
                    Item::picture(), Item::connector()};
  deck.slides.push_back(std::move(firstAid));
  Writer::Slide certificates = bulletSlide(
      QStringLiteral("Your Safety Training Path"),
      QStringLiteral("1. Online induction (30 minutes)\r2. Fire warden walk-through\r3. Manual handling "
                     "workshop\r4. Refresher every twelve months"),
      QStringLiteral("Remind managers to book the workshop places."));
  certificates.items.push_back(Item::textBox(
      QStringLiteral("Finish the training path before your first night shift."), inches(0.5, 6.2, 9.0, 0.5)));
  deck.slides.push_back(std::move(certificates));
  deck.slides.push_back(bulletSlide(QStringLiteral("Reporting"),
                                    QStringLiteral("Report every incident and near miss the same day\r"
                                                   "Use the form on the intranet or call 2222")));
  return deck;
}

Writer::Description launchPlan() {
  Writer::Description deck;
  deck.slides.push_back(
      titleSlide(QStringLiteral("Product Launch Plan"), QStringLiteral("Deckscour Cloud, spring release")));
  deck.slides.push_back(
      bulletSlide(QStringLiteral("Timeline"),
                  QStringLiteral("January: beta with ten customers\rFebruary: pricing sign-off\r"
                                 "March: public launch")));
  Writer::Slide roles;
  roles.items = {Item::placeholderShape(Kind::Title, QStringLiteral("Who Does What")),
                 Item::table({{QStringLiteral("Area"), QStringLiteral("Owner")},
                              {QStringLiteral("Messaging"), QStringLiteral("Marketing")},
                              {QStringLiteral("Support readiness"), QStringLiteral("Customer success")},
                              {QStringLiteral("Partner enablement"), QStringLiteral("Channel team")}}),
                 footer(QStringLiteral("Product Launch Plan"))};
  deck.slides.push_back(std::move(roles));
  deck.slides.push_back(bulletSlide(QStringLiteral("Risks"),
                                    QStringLiteral("Beta feedback arrives late\rPricing needs legal review\r"
                                                   "Support staff not yet trained")));
  return deck;
}

// A slide-number field stores the number it last showed: its own slide's.
Writer::Description numbered(Writer::Description deck) {
  for (size_t i = 0; i < deck.slides.size(); ++i)
    for (Item& item : deck.slides[i].items)
      for (Writer::Paragraph& paragraph : item.paragraphs)
        for (Writer::Run& run : paragraph)
          if (run.kind == Writer::Run::Kind::Field && run.fieldType == QLatin1String("slidenum"))
            run.text = QString::number(i + 1);
  return deck;
}

}  // namespace

std::vector<std::pair<QString, PresentationWriter::Description>> sampleDecks() {
  return {
      {QStringLiteral("New Starter Onboarding.pptx"), numbered(onboarding())},
      {QStringLiteral("Quarterly Sales Review.pptx"), numbered(salesReview())},
      {QStringLiteral("Workplace Safety Briefing.pptx"), numbered(safetyBriefing())},
      {QStringLiteral("Product Launch Plan.pptx"), numbered(launchPlan())},
  };
}

void writeSampleDecks(const QString& folder) {
  if (!QDir().mkpath(folder)) throw Failure(QStringLiteral("Path not found"));
  for (const auto& [name, deck] : sampleDecks())
    PresentationWriter::save(deck, folder + QLatin1Char('/') + name);
}
