// The text of the XML benchmarks: a seeded megabyte of shelves of book
// records (attributes, entity references, comments and CDATA), and the
// element count of libxml2's tree of it, which the measured trees must match.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace bench {

inline constexpr size_t kTextBytes = 1 << 20;

// The seeded document: one root, shelves of books, each with attributes,
// child elements holding text (some with entity references), now and then
// a comment or a CDATA section.
inline std::string document() {
  std::mt19937 random(1403);
  const char* kWords[] = {"calendar", "month", "farvardin", "spring", "equinox", "day",   "night",
                          "solar",    "year",  "festival",  "moon",   "season",  "&amp;", "&lt;"};
  auto words = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(i ? " " : "") + kWords[random() % std::size(kWords)];
    return text;
  };
  std::string xml = "<library name=\"Tidewell\">\n";
  for (int shelf = 0; xml.size() < kTextBytes - 4096; ++shelf) {
    xml += "  <shelf id=\"s" + std::to_string(shelf) + "\" room=\"north\">\n";
    for (int book = 0; book < 20; ++book) {
      xml += "    <book isbn=\"978-" + std::to_string(random() % 1000000) + "\" lang=\"fa\" year=\"" +
             std::to_string(1300 + random() % 120) + "\">\n";
      xml += "      <title>" + words(3) + "</title>\n";
      xml += "      <author role=\"main\">" + words(2) + "</author>\n";
      xml += "      <summary>" + words(12) + "</summary>\n";
      if (random() % 4 == 0) xml += "      <!-- " + words(4) + " -->\n";
      if (random() % 5 == 0) xml += "      <note><![CDATA[" + words(5) + " <raw> ]]></note>\n";
      xml += "      <price currency=\"IRR\">" + std::to_string(random() % 100000) + ".50</price>\n";
      xml += "    </book>\n";
    }
    xml += "  </shelf>\n";
  }
  xml += "</library>\n";
  return xml;
}

inline const std::string& text() {
  static const std::string kText = document();
  return kText;
}

// The elements under an element of libxml2's tree.
inline uint32_t elementsUnder(xmlNode* node) {
  uint32_t count = 0;
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) count += 1 + elementsUnder(child);
  }
  return count;
}

// Both parsers' trees hold the same elements.
inline uint32_t referenceElements() {
  xmlDoc* doc = xmlReadMemory(text().data(), int(text().size()), nullptr, nullptr, XML_PARSE_NOBLANKS);
  const uint32_t count = doc ? 1 + elementsUnder(xmlDocGetRootElement(doc)) : 0;
  xmlFreeDoc(doc);
  return count;
}

}  // namespace bench
