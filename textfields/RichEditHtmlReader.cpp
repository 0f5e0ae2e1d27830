// The HTML reader: RichEdit::setText with its choice of plain or HTML
// text, the parse of the HTML subset into formats and inserted characters
// (through the field's own insertion), image records, and the style sheet's
// entry points. Tags come from the classic layer's XML tokenizer; the
// formats that tags change are the field's formats for new text, each
// open tag keeping a copy of them on the tag stack (HtmlFormatState.h).
//
// Invariant: a parse never ends with a field that defers its layout or a
// security context left current, also when a failure unwinds through it;
// malformed input ends the parse quietly and keeps what was inserted.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "player/util/XMLTokenizer.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/util/NumberText.h"
#include "player/util/TextHelpers.h"
#include "textfields/HtmlFormatState.h"
#include "textfields/HtmlText.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "textfields/StyleSheet.h"
#include "textfields/TextFormatRecord.h"

namespace text {

namespace {

bool isWhite(char16_t c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && player::strnicmp8(a.data(), b.data(), a.size()) == 0;
}

// Twenty times a value in points, held to the 32-bit range.
int32_t twipsOf(int64_t points) { return int32_t(std::clamp<int64_t>(points * 20, INT32_MIN, INT32_MAX)); }

// Sets the current character format's style bit.
void setStyleBit(RichEdit* field, uint32_t bit) {
  field->defaultCharFormat()->flags |= bit;
  field->defaultCharFormat()->invalidateMetrics();
}

// The bytes a parse gives &nbsp; before it becomes U+00A0. The tokenizer
// replaces a named entity with one byte; from version 6 on that byte is
// one that neither the text nor a character reference can hold (no UTF-8
// sequence has it), and it becomes the UTF-8 form of U+00A0 afterwards, so
// no byte before it can take it into a sequence of its own. Up to version
// 5 the byte 0xA0 is the character itself.
class NbspEntity {
 public:
  NbspEntity(std::string_view text, int32_t version) {
    if (version >= 6) {
      static constexpr uint8_t kCandidates[] = {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xC0, 0xC1};
      for (uint8_t candidate : kCandidates) {
        if (text.find(char(candidate)) != std::string_view::npos) continue;
        m_marker = char(candidate);
        break;
      }
    }
    static constexpr std::string_view kNames[] = {"&amp", "\"quot", "'apos", "<lt", ">gt"};
    for (std::string_view entry : kNames) {
      m_table.append(entry);
      m_table.push_back('\0');
    }
    m_table.push_back(m_marker);
    m_table.append("nbsp");
    m_table.push_back('\0');
    m_table.push_back('\0');
  }
  classic::XMLEntityTable table() const { return m_table.c_str(); }
  // The decoded text with the marker as U+00A0's UTF-8 bytes.
  std::string expand(const char* text) const {
    std::string out = text ? text : "";
    if (m_marker == kPlainNbsp) return out;
    for (size_t at = out.find(m_marker); at != std::string::npos; at = out.find(m_marker, at + 2))
      out.replace(at, 1, "\xC2\xA0");
    return out;
  }

 private:
  static constexpr char kPlainNbsp = char(0xA0);
  char m_marker = kPlainNbsp;
  std::string m_table;
};

// Clears the field's deferred layout at the end of a parse, however it ends.
class DeferredLayout {
 public:
  DeferredLayout(RichEdit* field, bool defer) : m_field(field), m_defer(defer) {
    if (defer) field->layoutCache().setDeferRelayout(true);
  }
  ~DeferredLayout() {
    if (m_defer) m_field->layoutCache().setDeferRelayout(false);
  }
  DeferredLayout(const DeferredLayout&) = delete;
  DeferredLayout& operator=(const DeferredLayout&) = delete;

 private:
  RichEdit* m_field;
  bool m_defer;
};

class HtmlReader {
 public:
  HtmlReader(RichEdit* field, std::string_view text)
      : m_field(field), m_version(field->movieVersion()), m_nbsp(text, m_version) {
    m_paragraphEnd = field->host()->makeCharFormat();
    m_paragraphEnd->assign(*field->defaultCharFormat());
  }

  void run(const char* text);

 private:
  using Handler = void (HtmlReader::*)(const classic::XMLToken& token, std::string_view name);
  struct TagEntry {
    const char* name;
    Handler handler;
    bool pushes;  // ignored, like an unknown tag, on a full stack
  };
  static const TagEntry kTags[];

  void onText(const char* raw);
  void onTag(const classic::XMLToken& token, std::string_view name);
  void onUnknownTag(std::string_view name);

  // --- the tags ---
  void openParagraph(const classic::XMLToken& token, std::string_view name);
  void closeParagraph(const classic::XMLToken& token, std::string_view name);
  void lineBreak(const classic::XMLToken& token, std::string_view name);
  void softBreak(const classic::XMLToken& token, std::string_view name);
  void openLink(const classic::XMLToken& token, std::string_view name);
  void openFont(const classic::XMLToken& token, std::string_view name);
  void openStyle(const classic::XMLToken& token, std::string_view name);
  void closeNamed(const classic::XMLToken& token, std::string_view name);
  void closeInline(const classic::XMLToken& token, std::string_view name);
  void openListItem(const classic::XMLToken& token, std::string_view name);
  void closeListItem(const classic::XMLToken& token, std::string_view name);
  void openTextFormat(const classic::XMLToken& token, std::string_view name);
  void tab(const classic::XMLToken& token, std::string_view name);
  void image(const classic::XMLToken& token, std::string_view name);
  void openSpan(const classic::XMLToken& token, std::string_view name);

  // --- helpers ---
  std::optional<std::string> attribute(const classic::XMLToken& token, const char* name) const {
    const char* value = token.getAttribute(name);
    if (!value) return std::nullopt;
    return m_nbsp.expand(value);
  }
  bool applyStyle(std::string_view name, bool classSelector) {
    return m_field->applyStyle(name, classSelector, &m_stack);
  }
  // The class attribute's style applied; whether there was one.
  bool applyClass(const classic::XMLToken& token) {
    const std::optional<std::string> value = attribute(token, "class");
    return value && applyStyle(*value, true);
  }
  void insertUnit(char16_t unit) { m_field->insertText(&unit, 1, false); }
  bool hidden() const { return m_stack.topDisplay() == kHtmlDisplayNone; }
  // An LF where a line break shows: version 6 and below, or many lines.
  void insertLineBreak() {
    if (hidden()) return;
    if (m_version <= 6 || (m_field->flags() & kEditMultiline)) insertUnit(10);
  }
  // The break that ends a paragraph, in the format of the paragraph's end.
  // It is inserted as under a block entry of its own: shown also where the
  // paragraph's text is hidden.
  void endParagraph() {
    m_field->defaultCharFormat()->assign(*m_paragraphEnd);
    if (m_version <= 6 || (m_field->flags() & kEditMultiline)) insertUnit(10);
  }
  void keepParagraphEnd() { m_paragraphEnd->assign(*m_field->defaultCharFormat()); }
  bool lastCharIsBreak() const {
    return m_field->textLength() > 0 && isLineBreak(m_field->charCodeAt(m_field->textLength() - 1));
  }

  RichEdit* m_field;
  int32_t m_version;
  NbspEntity m_nbsp;
  HtmlTagStack m_stack;
  std::unique_ptr<ECharFormat> m_paragraphEnd;
  bool m_styledBlock = false;  // a style was applied to the open P, LI or styled unknown tag
  bool m_inParagraph = false;  // a P or a styled unknown tag is open
  bool m_atTextStart = true;
};

// In the order of matching; a name outside takes the unknown-tag path.
const HtmlReader::TagEntry HtmlReader::kTags[] = {
    {"p", &HtmlReader::openParagraph, true},
    {"/p", &HtmlReader::closeParagraph, false},
    {"br", &HtmlReader::lineBreak, false},
    {"sbr", &HtmlReader::softBreak, false},
    {"a", &HtmlReader::openLink, true},
    {"font", &HtmlReader::openFont, true},
    {"b", &HtmlReader::openStyle, true},
    {"i", &HtmlReader::openStyle, true},
    {"u", &HtmlReader::openStyle, true},
    {"/b", &HtmlReader::closeNamed, false},
    {"/i", &HtmlReader::closeNamed, false},
    {"/a", &HtmlReader::closeNamed, false},
    {"/u", &HtmlReader::closeNamed, false},
    {"/font", &HtmlReader::closeInline, false},
    {"/span", &HtmlReader::closeInline, false},
    {"li", &HtmlReader::openListItem, true},
    {"/li", &HtmlReader::closeListItem, false},
    {"textformat", &HtmlReader::openTextFormat, true},
    {"/textformat", &HtmlReader::closeNamed, false},
    {"tab", &HtmlReader::tab, false},
    {"img", &HtmlReader::image, true},
    {"span", &HtmlReader::openSpan, true},
};

void HtmlReader::run(const char* text) {
  classic::XMLTokenizer tokenizer;
  tokenizer.init(text, m_version, m_field->host()->useCodePage(), false, m_version == 6 || m_version == 7);
  if (player::SObject* object = m_field->displayObject()) {
    // The character's formats first, where it has edit-text data or the
    // movie is an old one; a format set by script does not carry over.
    const player::CharacterDefinition* character = object->character();
    if ((character && character->data && character->dataLength > 0) || m_version <= 7)
      m_field->resetFormatsFromDefinition();
    if (m_version <= 7) m_field->defaultParaFormat().align = kAlignLeft;
  }
  m_stack.push(m_field, {});
  classic::XMLToken token;
  while (tokenizer.nextToken(token, m_nbsp.table()) == classic::kXMLOk) {
    if (token.kind == classic::kXMLText) {
      onText(token.text);
      continue;
    }
    // Declarations, document types and CDATA sections are tags of unknown name.
    const std::string name = m_nbsp.expand(token.text);
    if (token.kind == classic::kXMLTag) {
      onTag(token, name);
    } else {
      onUnknownTag(name);
    }
  }
}

void HtmlReader::onText(const char* raw) {
  m_atTextStart = false;
  if (hidden()) return;
  const std::string text = m_nbsp.expand(raw);
  std::string_view kept = text;
  if (m_version >= 8 && m_field->condenseWhite() &&
      (m_field->textLength() == 0 || isWhite(m_field->charCodeAt(m_field->textLength() - 1)))) {
    while (!kept.empty() && isWhite(char16_t(kept.front()))) kept.remove_prefix(1);
  }
  if (!kept.empty()) m_field->setTextFromBytes(kept, false);
}

void HtmlReader::onTag(const classic::XMLToken& token, std::string_view name) {
  for (const TagEntry& entry : kTags) {
    if (!equalsNoCase(name, entry.name)) continue;
    if (entry.pushes && !m_stack.hasRoom()) return;
    (this->*entry.handler)(token, name);
    return;
  }
  onUnknownTag(name);
}

void HtmlReader::onUnknownTag(std::string_view name) {
  if (name.size() > 1 && name[0] == '/' && m_stack.topIs(name.substr(1))) {
    if (m_stack.topDisplay() == kHtmlDisplayInline) {
      keepParagraphEnd();
    } else {
      if (m_styledBlock) keepParagraphEnd();
      if (m_inParagraph) {
        endParagraph();
        m_inParagraph = false;
      }
      m_styledBlock = false;
    }
    m_stack.pop(m_field);
    return;
  }
  if (!m_stack.push(m_field, name)) return;
  if (applyStyle(name, false)) {
    m_styledBlock = m_inParagraph = true;
    return;
  }
  m_stack.top()->display = kHtmlDisplayUnstyled;
  m_stack.pop(m_field);
}

void HtmlReader::openParagraph(const classic::XMLToken& token, std::string_view) {
  m_stack.push(m_field, "p");
  m_styledBlock = applyStyle("p", false) || applyStyle("body", false);
  if (applyClass(token)) m_styledBlock = true;
  if (const std::optional<std::string> align = attribute(token, "align")) {
    static constexpr struct {
      const char* name;
      int32_t align;
    } kAligns[] = {
        {"left", kAlignLeft}, {"right", kAlignRight}, {"center", kAlignCenter}, {"justify", kAlignJustify}};
    int32_t value = kAlignLeft;
    for (const auto& entry : kAligns) {
      if (equalsNoCase(*align, entry.name)) value = entry.align;
    }
    m_field->defaultParaFormat().align = value;
  }
  m_inParagraph = true;
}

void HtmlReader::closeParagraph(const classic::XMLToken&, std::string_view) {
  if (m_styledBlock) keepParagraphEnd();
  if (m_inParagraph) endParagraph();
  m_stack.close(m_field, "p");
  m_styledBlock = m_inParagraph = false;
}

void HtmlReader::lineBreak(const classic::XMLToken&, std::string_view) { insertLineBreak(); }

void HtmlReader::softBreak(const classic::XMLToken&, std::string_view) {
  if (!hidden()) insertUnit(13);
}

void HtmlReader::openLink(const classic::XMLToken& token, std::string_view) {
  m_stack.push(m_field, "a");
  applyStyle("a", false);
  if (token.getAttribute("class")) {
    applyClass(token);
  } else {
    applyStyle("a:link", false);
  }
  ECharFormat* format = m_field->defaultCharFormat();
  if (const std::optional<std::string> href = attribute(token, "href"))
    format->setURL(href->c_str(), m_version >= 8);
  if (const std::optional<std::string> target = attribute(token, "target"))
    format->setTarget(target->c_str());
}

void HtmlReader::openFont(const classic::XMLToken& token, std::string_view) {
  m_stack.push(m_field, "font");
  ECharFormat* format = m_field->defaultCharFormat();
  if (const std::optional<std::string> face = attribute(token, "face"))
    format->setFontName(face->c_str(), m_version);
  if (const char* color = token.getAttribute("color"); color && color[0] == '#') {
    int32_t value = 0;
    const char* digits = color + 1;
    if (std::isxdigit(uint8_t(*digits)) && player::parseIntRadix(digits, &value, 16, false)) {
      format->color = player::SRGB::fromWord(uint32_t(value) | 0xFF000000u);
      format->invalidateMetrics();
    }
  }
  int32_t size = 0;
  if (token.getAttributeInt("size", &size)) {
    const char* text = player::skipSpaces(token.getAttribute("size"));
    int64_t twips = int64_t(size) * 20;
    if (*text == '+' || *text == '-') twips += std::abs(int64_t(format->height));
    format->height = -int32_t(std::clamp<int64_t>(twips, 20, 2540));
    format->invalidateMetrics();
  }
  if (m_version < 8) return;
  double spacing = 0;
  if (token.getAttributeNumber("letterspacing", &spacing)) {
    format->letterSpacing = twipsForPoints(spacing);
    format->invalidateMetrics();
  }
  if (const char* kerning = token.getAttribute("kerning")) {
    int32_t value = 0;
    const bool on =
        player::equalsIgnoreCase(kerning, "true") || (token.getAttributeInt("kerning", &value) && value != 0);
    const bool off = !on && token.getAttributeInt("kerning", &value) && value == 0;
    if (on) format->flags |= kFormatKerning;
    if (off) format->flags &= ~kFormatKerning;
    format->invalidateMetrics();
  }
}

void HtmlReader::openStyle(const classic::XMLToken&, std::string_view name) {
  m_stack.push(m_field, name);
  const char letter = char(name[0] | 0x20);
  setStyleBit(m_field, letter == 'b' ? kFormatBold : letter == 'i' ? kFormatItalic : kFormatUnderline);
}

void HtmlReader::closeNamed(const classic::XMLToken&, std::string_view name) {
  m_stack.close(m_field, name.substr(1));
}

void HtmlReader::closeInline(const classic::XMLToken& token, std::string_view name) {
  keepParagraphEnd();
  closeNamed(token, name);
}

void HtmlReader::openListItem(const classic::XMLToken& token, std::string_view) {
  if (m_field->textLength() > 0 && !lastCharIsBreak()) insertLineBreak();
  m_stack.push(m_field, "li");
  m_styledBlock = applyStyle("li", false);
  if (applyClass(token)) m_styledBlock = true;
  m_field->defaultParaFormat().bullet = true;
}

void HtmlReader::closeListItem(const classic::XMLToken&, std::string_view) {
  if (m_styledBlock) keepParagraphEnd();
  if (m_stack.topIs("li")) {
    insertLineBreak();
    m_stack.pop(m_field);
  }
  m_styledBlock = false;
}

void HtmlReader::openTextFormat(const classic::XMLToken& token, std::string_view) {
  m_stack.push(m_field, "textformat");
  EParaFormat& para = m_field->defaultParaFormat();
  const struct {
    const char* name;
    int32_t* field;
  } measures[] = {{"leftmargin", &para.leftMargin},
                  {"rightmargin", &para.rightMargin},
                  {"indent", &para.indent},
                  {"blockindent", &para.blockIndent},
                  {"leading", &para.leading}};
  for (const auto& measure : measures) {
    int32_t points = 0;
    if (token.getAttributeInt(measure.name, &points)) *measure.field = twipsOf(points);
  }
  if (const char* stops = token.getAttribute("tabstops")) para.setTabStopsFromText(stops);
}

void HtmlReader::tab(const classic::XMLToken&, std::string_view) {
  if (!hidden()) insertUnit(9);
}

void HtmlReader::openSpan(const classic::XMLToken& token, std::string_view) {
  m_stack.push(m_field, "span");
  applyClass(token);
}

void HtmlReader::image(const classic::XMLToken& token, std::string_view name) {
  if (m_version < 7 || m_field->host()->currentSandboxIsApplicationOrRuntime()) return;
  const std::optional<std::string> source = attribute(token, "src");
  if (!source) return;
  RichEdit* field = m_field;
  auto* tag = new (gc::GC::gcOf(field)) ImageTag();
  tag->textPosition = field->selection().end();
  tag->source.replaceText(source->c_str());
  tag->atFieldStart = m_atTextStart;
  static constexpr const char* kMediaExtensions[] = {".jpg", ".swf", ".JPG", ".SWF",
                                                     ".png", ".PNG", ".gif", ".GIF"};
  tag->isMedia =
      std::any_of(std::begin(kMediaExtensions), std::end(kMediaExtensions),
                  [&](const char* extension) { return source->find(extension) != std::string::npos; });
  // The normalised tag that the writer gives back: SRC, then each given
  // attribute in a fixed order.
  player::PlumoString normalised;
  normalised.replaceText("<IMG");
  appendHtmlAttribute(&normalised, "SRC", source->c_str());
  const auto number = [&](const char* attributeName, const char* written, int32_t* into) {
    int32_t value = 0;
    if (!token.getAttributeInt(attributeName, &value)) return;
    *into = value;
    appendHtmlIntAttribute(&normalised, written, value);
  };
  const auto text = [&](const char* attributeName, const char* written, player::PlumoString* into) {
    const std::optional<std::string> value = attribute(token, attributeName);
    if (!value) return;
    into->replaceText(value->c_str());
    appendHtmlAttribute(&normalised, written, value->c_str());
  };
  number("width", "WIDTH", &tag->width);
  number("height", "HEIGHT", &tag->height);
  text("alt", "ALT", &tag->altText);
  text("id", "ID", &tag->id);
  if (const char* align = token.getAttribute("align")) {
    const bool right = std::strcmp(align, "right") == 0;
    tag->align = right ? kImageAlignRight : kImageAlignLeft;
    appendHtmlAttribute(&normalised, "ALIGN", right ? "right" : "left");
  }
  number("vspace", "VSPACE", &tag->vspace);
  number("hspace", "HSPACE", &tag->hspace);
  if (player::equalsIgnoreCase(token.getAttribute("checkPolicyFile"), "true")) {
    tag->checkPolicyFile = 1;
    appendHtmlAttribute(&normalised, "CHECKPOLICYFILE", "true");
  }
  normalised.appendChar('>');
  const ECharFormat& current = *field->defaultCharFormat();
  if (current.url.c_str() && current.url.length() > 0) tag->linkUrl.replaceText(current.url.c_str());
  if (current.target[0]) tag->linkTarget.replaceText(current.target);
  // The placeholder: one space in a 2-point format that carries the tag.
  m_stack.push(field, name);
  field->defaultCharFormat()->extraText.assign(normalised);
  field->defaultCharFormat()->height = -40;
  field->defaultCharFormat()->invalidateMetrics();
  if (!hidden()) insertUnit(' ');
  m_stack.pop(field);
  field->images().append(tag);
  m_atTextStart = false;
}

}  // namespace

// --- the tag stack ---

bool HtmlTagStack::push(RichEdit* field, std::string_view name) {
  if (!hasRoom()) return false;
  HtmlFormatState& entry = m_entries.emplace_back();
  entry.name.assign(name);
  entry.charFormat = field->host()->makeCharFormat();
  entry.charFormat->assign(*field->defaultCharFormat());
  entry.paraFormat = field->defaultParaFormat();
  return true;
}

void HtmlTagStack::pop(RichEdit* field) {
  if (m_entries.empty()) return;
  HtmlFormatState& entry = m_entries.back();
  field->defaultCharFormat()->assign(*entry.charFormat);
  field->text().setDefaultParaFormat(entry.paraFormat);
  m_entries.pop_back();
}

bool HtmlTagStack::topIs(std::string_view name) const {
  return !m_entries.empty() && !m_entries.back().name.empty() && equalsNoCase(m_entries.back().name, name);
}

void HtmlTagStack::close(RichEdit* field, std::string_view name) {
  if (topIs(name)) pop(field);
}

// --- the field's entries ---

void RichEdit::setText(std::string_view text, bool html) {
  text = text.substr(0, text.find('\0'));
  const int32_t version = movieVersion();
  const bool htmlMode = (html && (m_flags & kEditHtml)) || m_styleSheet;
  if (html) {
    const player::PlumoString current = getHtmlText();
    bool same = current.c_str() && size_t(current.length()) == text.size();
    for (size_t i = 0; same && i < text.size(); ++i) {
      const char a = current.c_str()[i], b = text[i];
      same = a == b || (!htmlMode && (a == '\r' || a == '\n') && (b == '\r' || b == '\n'));
    }
    if (version <= 8 || !m_text.formatFromText() || isBound()) {
      m_text.defaultCharFormat()->setURL("", true);
    } else {
      m_text.defaultCharFormat()->assign(*m_text.savedFormat());
      m_text.setDefaultParaFormat(m_text.savedParaFormat());
      m_text.setFormatFromText(false);
    }
    if (same) return;
  }
  if (m_styleSheet) m_sourceHtml.assignPrefix(text.data(), text.size());
  updateDeviceMatrix();
  const int32_t keptStart = m_selection.start(), keptEnd = m_selection.end();
  if (m_text.length() > 0) {
    deleteRange(0, m_text.length());
    m_selection.collapse(0);
  }
  // Every image's placeholder went with the text.
  m_images.clear();
  if (htmlMode) {
    std::string copy(text);
    // From version 7 on an insertion relays its paragraph from the line
    // before it: laying the lines out as they are read would measure a long
    // paragraph once a run, so the parse lays its text out once, at its end.
    DeferredLayout deferred(this, version >= 7);
    std::unique_ptr<RichEditSecurityScope> security = m_host->enterMovieSecurityContext(this);
    {
      // The lines laid out as the text is read take no images: those are
      // laid out, loaded and placed once, at the end.
      const FieldImages::HoldScope held(m_images);
      HtmlReader(this, copy).run(copy.c_str());
    }
    if (version >= 7) {
      m_layoutCache.setDeferRelayout(false);
      relayout(0, 0);
    } else if (m_images.first()) {
      relayout(0, 0);
    }
  } else {
    m_selection.setCaretHeld(true);
    std::string copy(text);
    std::replace(copy.begin(), copy.end(), '\r', '\n');
    setTextFromBytes(copy, false);
  }
  m_selection.set(keptStart, keptEnd);
  m_selection.clampTo(m_text.length());
  if (m_displayObject && m_host->hasScriptObject(m_displayObject)) {
    m_selection.setRememberedStart(std::clamp(m_selection.rememberedStart(), 0, m_text.length()));
    m_selection.setRememberedEnd(std::clamp(m_selection.rememberedEnd(), 0, m_text.length()));
  }
  m_selection.setCaretHeld(false);
}

void RichEdit::setStyleSheet(StyleSheetImpl* sheet) {
  gc::writeBarrier(&m_styleSheet, sheet);
  reparseWithStyleSheet();
}

void RichEdit::reparseWithStyleSheet() {
  if (!m_styleSheet) return;
  std::string source;
  if (m_sourceHtml.c_str()) {
    source.assign(m_sourceHtml.c_str(), size_t(m_sourceHtml.length()));
    m_sourceHtml.clear();
  } else {
    const player::PlumoString html = buildHtmlText(0, m_text.length());
    source.assign(html.c_str(), size_t(html.length()));
  }
  setText(source, true);
}

bool RichEdit::applyStyle(std::string_view name, bool classSelector, HtmlTagStack* stack) {
  if (!m_styleSheet) return false;
  std::string selector = classSelector ? "." : "";
  selector.append(name);
  for (char& c : selector) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  const TextFormatRecord* style = m_styleSheet->lookup(selector.c_str());
  if (!style) return false;
  style->applyToNewText(this);
  if (HtmlFormatState* top = stack->top()) top->display = style->display;
  return true;
}

}  // namespace text
