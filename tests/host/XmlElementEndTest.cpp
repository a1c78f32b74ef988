// Passing over an element by its end tag: where the search ends, and where
// it leaves the markup to the tokenising scanner.
#include <gtest/gtest.h>

#include <string>

#include "readers/ooxml/XmlElementEnd.h"

namespace {

struct EndCase {
  const char* name;
  std::string inside;  // what follows the start tag <a:extLst>
  // What is left after the end: "-" when the search gives up.
  std::string rest;
};

// The search over `inside`, after `padding` bytes of other markup inside the
// element (so that the end falls at every place of a 16-byte block).
std::string restAfter(const std::string& inside, int padding) {
  const std::string xml = "<a:extLst>" + std::string(static_cast<size_t>(padding), ' ') + inside;
  const char* begin = xml.data() + std::string("<a:extLst>").size();
  const XmlElementEnd found = findXmlElementEnd(begin, xml.data() + xml.size(), "a:extLst");
  if (!found.after) {
    EXPECT_NE(found.stop, nullptr);
    return "-";
  }
  return std::string(found.after, xml.data() + xml.size());
}

class XmlElementEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(XmlElementEndTest, EndsWhereTheElementEnds) {
  for (int padding = 0; padding < 40; ++padding)
    EXPECT_EQ(restAfter(GetParam().inside, padding), GetParam().rest) << "after " << padding << " blanks";
}

const std::string points = [] {
  std::string s;
  for (int i = 0; i < 30; ++i) s += "<a:lnTo><a:pt x=\"" + std::to_string(i * 977) + "\" y=\"5\"/></a:lnTo>";
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, XmlElementEndTest,
    ::testing::Values(
        EndCase{"Empty", "</a:extLst>tail", "tail"},
        EndCase{"LongContent", points + "</a:extLst><a:next/>", "<a:next/>"},
        EndCase{"BlanksBeforeTheBracket", points + "</a:extLst \r\n\t>tail", "tail"},
        EndCase{"NestedOfTheSameName",
                "<a:ext><a:extLst><a:ext uri=\"1\"/></a:extLst>" + points + "</a:ext></a:extLst>tail",
                "tail"},
        EndCase{"NestedThatClosesItself", "<a:extLst/><a:extLst uri=\"a/>\" /></a:extLst>tail", "tail"},
        EndCase{"NestedWithBracketsInValues", "<a:extLst v='>' w=\">/\"></a:extLst></a:extLst>tail", "tail"},
        EndCase{"LongerAndOtherNames",
                "<a:extLstX></a:extLstX><b:extLst></b:extLst><xa:extLst/></a:extLstX></a:extLst>tail",
                "tail"},
        EndCase{"TheNameAsText", "a:extLst &lt;/a:extLst&gt; extLst</a:extLst>tail", "tail"},
        EndCase{"TheNameInAValue", "<a:ext uri=\"a:extLst\"/></a:extLst>tail", "tail"},
        // What may hide tags is left to the scanner, which takes it apart.
        EndCase{"CommentHidingTheEnd", "<!-- </a:extLst> --></a:extLst>tail", "-"},
        EndCase{"CommentAfterLongContent", points + "<!-- x --></a:extLst>tail", "-"},
        EndCase{"CommentAfterANestedEnd", "<a:extLst></a:extLst><!-- x --></a:extLst>tail", "-"},
        // Marks of the kind outside markup are text.
        EndCase{"MarksInText", "<a:t>Why? Now!</a:t>" + points + "?!</a:extLst>tail", "tail"},
        EndCase{"CdataHidingTheEnd", "<a:t><![CDATA[</a:extLst>]]></a:t></a:extLst>tail", "-"},
        EndCase{"ProcessingInstruction", "<?pi </a:extLst>?></a:extLst>tail", "-"},
        EndCase{"CommentAfterTheEnd", "</a:extLst><!-- x -->", "<!-- x -->"}, EndCase{"NoEnd", points, "-"},
        EndCase{"NestedLeftOpen", "<a:extLst></a:extLst", "-"},
        EndCase{"UnterminatedNestedTag", "<a:extLst v=\"></a:extLst>", "-"},
        EndCase{"EndTagWithoutBracket", "</a:extLst", "-"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
