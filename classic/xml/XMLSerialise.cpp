// The text form of classic XML: documents and nodes into a WideTextBuffer,
// attribute values and text escaped, names never.
#include <vector>

#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "classic/xml/XMLNode.h"
#include "classic/xml/XMLWalk.h"

namespace classic {

namespace {

void appendAscii(WideTextBuffer& buffer, const char* text) {
  for (; *text; ++text) buffer.appendUnit(char16_t(*text));
}

// The units with every character that has an entity name written as its
// entity.
void appendEscapedUnits(WideTextBuffer& buffer, const char16_t* units, int64_t length) {
  int64_t run = 0;
  for (int64_t i = 0; i < length; ++i) {
    const char16_t* entity = xmlEntityName(units[i]);
    if (!entity) continue;
    buffer.append(units + run, i - run);
    buffer.appendUnit(u'&');
    for (; *entity; ++entity) buffer.appendUnit(*entity);
    buffer.appendUnit(u';');
    run = i + 1;
  }
  buffer.append(units + run, length - run);
}

void appendEscaped(WideTextBuffer& buffer, StringRep16* text) {
  appendEscapedUnits(buffer, text->buffer(), text->length());
}

void appendAttributes(XMLNode* node, WideTextBuffer& buffer) {
  // Backward: a parsed tag's attributes come out in the tag's own order.
  AttributeSnapshot attributes(node->attributes(), true);
  for (size_t i = 0; i < attributes.count(); ++i) {
    buffer.appendUnit(u' ');
    appendString(buffer, attributes.name(i));
    appendAscii(buffer, "=\"");
    appendEscaped(buffer, node->host()->xmlToString(attributes.value(i)));
    buffer.appendUnit(u'"');
  }
}

// A name's units, from its text.
struct NameRange {
  StringRep16* text = nullptr;
  int32_t start = 0;
  int32_t length = 0;
  void append(WideTextBuffer& buffer) const { buffer.append(text->buffer() + start, length); }
};

// Writes the node's start (or whole) text; true when its children and end
// tag are still to come, with `name` set when it has one.
bool openNode(XMLNode* node, WideTextBuffer& buffer, NameRange& name) {
  if (node->nodeType() != kXMLElementNode) {
    // A plain range is written from the source; a pending value is decoded
    // (and kept) first.
    StringRep16* text = nullptr;
    int32_t start = 0;
    int32_t length = 0;
    if (node->valueRange(text, start, length)) {
      appendEscapedUnits(buffer, text->buffer() + start, length);
      return false;
    }
    StringRep16* value = nullptr;
    if (node->getValue(value) && value) appendEscaped(buffer, value);
    return false;
  }
  name = NameRange();
  const bool named = node->nameRange(name.text, name.start, name.length);
  if (!named) name.text = nullptr;
  if (named) {
    buffer.appendUnit(u'<');
    name.append(buffer);
  }
  appendAttributes(node, buffer);
  if (!node->hasChildNodes()) {
    if (named) appendAscii(buffer, " />");
    return false;
  }
  if (named) buffer.appendUnit(u'>');
  return true;
}

}  // namespace

void XMLNode::serialise(XMLNode* node, WideTextBuffer& buffer) {
  if (!node) return;
  // Frames of (node, its name's text or null), the name's range and the
  // next child apart. The text is held, so the end tag repeats the start
  // tag's name whatever happens to the node meanwhile.
  struct Frame {
    uint32_t next;
    int32_t start;
    int32_t length;
  };
  NodeWalkStack frames(node->gc(), 2);
  std::vector<Frame> state;
  NameRange name;
  if (!openNode(node, buffer, name)) return;
  frames.push(node, name.text);
  state.push_back({0, name.start, name.length});
  while (!frames.empty()) {
    auto* parent = static_cast<XMLNode*>(frames.top(0));
    // Script run by a conversion may have changed the children: the
    // count is read again at each step.
    if (state.back().next < parent->m_count) {
      XMLNode* child = parent->m_children[state.back().next++];
      if (openNode(child, buffer, name)) {
        frames.push(child, name.text);
        state.push_back({0, name.start, name.length});
      }
      continue;
    }
    if (auto* text = static_cast<StringRep16*>(frames.top(1))) {
      appendAscii(buffer, "</");
      buffer.append(text->buffer() + state.back().start, state.back().length);
      buffer.appendUnit(u'>');
    }
    frames.pop();
    state.pop_back();
  }
}

void XMLDoc::serialise(XMLDoc* doc, WideTextBuffer& buffer) {
  if (!doc) return;
  if (doc->m_xmlDecl && doc->m_xmlDecl->length()) appendString(buffer, doc->m_xmlDecl);
  if (doc->m_docTypeDecl && doc->m_docTypeDecl->length()) appendString(buffer, doc->m_docTypeDecl);
  XMLNode::serialise(doc, buffer);
}

const char16_t* xmlEntityName(char16_t ch) {
  switch (ch) {
    case u'"':
      return u"quot";
    case u'&':
      return u"amp";
    case u'\'':
      return u"apos";
    case u'<':
      return u"lt";
    case u'>':
      return u"gt";
    case 0xA0:
      return u"nbsp";
    default:
      return nullptr;
  }
}

void escapeXMLText(ClassicPlayerServices& player, int32_t version, StringRep16*& cell) {
  if (!cell) return;
  const char16_t* units = cell->buffer();
  const int64_t length = cell->length();
  int64_t first = 0;
  while (first < length && !xmlEntityName(units[first])) ++first;
  if (first == length) return;
  WideTextBuffer escaped(length + length / 2 + 1);
  appendEscapedUnits(escaped, units, length);
  cell = newStringRep16FromWide(player, escaped.units(), escaped.count(), version);
}

}  // namespace classic
