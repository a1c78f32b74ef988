// The shared host behaviour suite over .pptx files from the project's writer.
#include "HostBehaviourSuite.h"
#include "search/host/ooxml/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Items are added in the described order, so slide and shape numbers in the file agree with the
// description the suite checks against.
QByteArray buildPptx(const DeckDescription& deck) {
  W::Description d;
  for (const DescribedSlide& slide : deck.slides) {
    W::Slide s;
    for (const DescribedShape& shape : slide.shapes) {
      switch (shape.kind) {
        case DescribedShape::TextBox: {
          W::Item item = W::Item::textBox(QString(), shape.box);
          // Drops whatever the empty text produced, so that only the described paragraphs remain.
          item.paragraphs.clear();
          // A described paragraph holds no CR, so it makes exactly one.
          for (const QString& p : shape.paragraphs) item.paragraphs.push_back(W::paragraphs(p).front());
          s.items.push_back(item);
          break;
        }
        case DescribedShape::Picture: {
          W::Item item = W::Item::picture();
          item.box = shape.box;
          s.items.push_back(item);
          break;
        }
        case DescribedShape::Table: {
          // All paragraphs go into a single inner list: "a" and "b" give one list of two texts,
          // not two lists of one.
          W::Item item =
              W::Item::table({std::vector<QString>(shape.paragraphs.begin(), shape.paragraphs.end())});
          item.box = shape.box;
          s.items.push_back(item);
          break;
        }
        case DescribedShape::Group: {
          std::vector<W::Item> members;
          // Each paragraph becomes a text box of its own, and every member takes the group's box,
          // so members lie on top of each other.
          for (const QString& p : shape.paragraphs) members.push_back(W::Item::textBox(p, shape.box));
          W::Item item = W::Item::group(members);
          item.box = shape.box;
          s.items.push_back(item);
          break;
        }
      }
    }
    d.slides.push_back(s);
  }
  return W::write(d);
}

// The format's name becomes the end of each test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pptx, HostBehaviourSuite, ::testing::Values(HostFormat{"pptx", "pptx", buildPptx}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
