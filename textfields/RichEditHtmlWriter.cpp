// The HTML writer: a field's characters, runs and paragraph formats as the
// HTML subset that the reader takes back (upper-case tags and attributes,
// double-quoted values, measurements in points). Each paragraph is one P
// or LI element, preceded by its own TEXTFORMAT when its format is not
// plain; inside it every run closes its B, I, U and A before the next run
// opens its own, and FONT elements nest as the runs' fonts change.
//
// Invariant: the output nests properly. Values of attributes are escaped
// like text, so no stored value can end its attribute or tag early, and
// the FONT stack never holds more than its limit: a FONT opened on a full
// stack first closes the innermost one and writes all its attributes.
#include <algorithm>
#include <cstdio>

#include "base/UnicodeUtils.h"
#include "player/util/ScriptNumberFormat.h"
#include "player/util/TextHelpers.h"
#include "textfields/HtmlText.h"
#include "textfields/RichEdit.h"

namespace text {

using player::PlumoString;

namespace {

constexpr const char* kAlignNames[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};

const char* fontNameOf(const ECharFormat& format, int32_t version) {
  const char* name = version <= 5 ? format.fontNameAnsi.c_str() : format.fontNameUtf8.c_str();
  return name ? name : "";
}

// Twips as whole points, toward zero.
int32_t pointsOfTwips(int32_t twips) { return twips / 20; }

void appendTextFormatOpen(PlumoString* out, const EParaFormat& para) {
  out->append("<TEXTFORMAT");
  const struct {
    const char* name;
    int32_t twips;
  } measures[] = {{"LEFTMARGIN", para.leftMargin},
                  {"RIGHTMARGIN", para.rightMargin},
                  {"INDENT", para.indent},
                  {"LEADING", para.leading},
                  {"BLOCKINDENT", para.blockIndent}};
  for (const auto& measure : measures) {
    if (measure.twips != 0) appendHtmlIntAttribute(out, measure.name, pointsOfTwips(measure.twips));
  }
  if (para.tabStopCount() > 0) {
    PlumoString stops;
    stops.replaceText("");
    para.appendTabStopsText(&stops);
    appendHtmlAttribute(out, "TABSTOPS", stops.c_str());
  }
  out->appendChar('>');
}

}  // namespace

PlumoString RichEdit::getHtmlText() const {
  PlumoString out;
  if (m_styleSheet) {
    if (m_sourceHtml.c_str()) out.assign(m_sourceHtml);
    return out;
  }
  if (m_flags & kEditHtml) return buildHtmlText(0, m_text.length());
  const std::string plain = getTextBytes(0, m_text.length(), "\r");
  out.assignPrefix(plain.data(), plain.size());
  return out;
}

void RichEdit::writeRunClose(const ECharFormat& format, PlumoString* out) const {
  if (format.flags & kFormatUnderline) out->append("</U>");
  if (format.flags & kFormatItalic) out->append("</I>");
  if (format.flags & kFormatBold) out->append("</B>");
  if (format.url.hasText()) out->append("</A>");
}

void RichEdit::writeFontOpen(const ECharFormat& format, const ECharFormat* previous, HtmlFontStack* stack,
                             PlumoString* out) const {
  const int32_t version = movieVersion();
  bool face = true, size = true, color = true, spacing = true, kerning = true;
  if (previous) {
    face = !player::equalsIgnoreCase(fontNameOf(format, version), fontNameOf(*previous, version));
    size = format.height != previous->height;
    color = format.color.word() != previous->color.word();
    spacing = format.letterSpacing != previous->letterSpacing;
    kerning = (format.flags & kFormatKerning) != (previous->flags & kFormatKerning);
  }
  if (face || size || color || spacing || kerning) {
    int32_t found = stack->count - 1;
    while (found >= 0 && stack->entries[found] != &format) --found;
    if (found >= 0) {
      // Back to an outer run's very format: close what was opened inside it.
      for (; stack->count > found + 1; --stack->count) out->append("</FONT>");
    } else {
      if (stack->count == HtmlFontStack::kLimit) {
        out->append("</FONT>");
        --stack->count;
        face = size = color = spacing = kerning = true;
      }
      stack->entries[stack->count++] = &format;
      out->append("<FONT");
      if (face) appendHtmlAttribute(out, "FACE", fontNameOf(format, version));
      if (size) {
        const int64_t height = format.height;
        appendHtmlIntAttribute(out, "SIZE", int32_t(height < 0 ? -height / 20 : height / 10));
      }
      if (color) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", unsigned(format.color.word() & 0xFFFFFFu));
        appendHtmlAttribute(out, "COLOR", hex);
      }
      if (spacing) {
        char number[player::kScriptNumberTextSize];
        player::formatScriptNumberInto(format.letterSpacing / 20.0, number);
        appendHtmlAttribute(out, "LETTERSPACING", number);
      }
      if (kerning) appendHtmlAttribute(out, "KERNING", format.flags & kFormatKerning ? "1" : "0");
      out->appendChar('>');
    }
  }
  const bool image = format.extraText.hasText();
  if (image && version <= 7) out->append(format.extraText.c_str());
  if (format.url.hasText()) {
    out->append("<A");
    appendHtmlAttribute(out, "HREF", format.url.c_str());
    appendHtmlAttribute(out, "TARGET", format.target);
    out->appendChar('>');
  }
  if (image && version >= 8) out->append(format.extraText.c_str());
  if (format.flags & kFormatBold) out->append("<B>");
  if (format.flags & kFormatItalic) out->append("<I>");
  if (format.flags & kFormatUnderline) out->append("<U>");
}

PlumoString RichEdit::buildHtmlText(int32_t first, int32_t last) const {
  PlumoString out;
  out.replaceText("");
  first = std::max(first, 0);
  last = std::min(last, m_text.length());
  int32_t line, offset;
  posToLine(first, &line, &offset);
  if (first >= last || line >= lineCount()) return out;
  const int32_t version = movieVersion();
  const auto formatOf = [this](int32_t index) -> const ECharFormat& {
    const ECharFormat* format = charFormatAt(index);
    return format ? *format : *m_text.defaultCharFormat();
  };
  HtmlFontStack stack;
  int32_t run = -1;  // the current run's format index
  bool paragraphOpen = false, listItem = false, textFormatOpen = false;
  // The run's IMG tag was written when it opened: it stands for the run's
  // first placeholder; any further one writes the tag again.
  bool imageWritten = false;
  const auto closeFonts = [&] {
    for (; stack.count > 0; --stack.count) out.append("</FONT>");
  };
  const auto closeParagraph = [&] {
    if (run >= 0) writeRunClose(formatOf(run), &out);
    closeFonts();
    out.append(listItem ? "</LI>" : "</P>");
    run = -1;
    paragraphOpen = false;
  };
  uint8_t bytes[6];
  for (int32_t pos = first; pos < last && line < lineCount(); ++line, offset = 0) {
    const ELine& l = m_text.line(line);
    for (; offset < l.length && pos < last; ++offset, ++pos) {
      const EChar& c = l.chars[size_t(offset)];
      if (!paragraphOpen) {
        const EParaFormat* found = paraFormatAt(c.paraFormat);
        const EParaFormat& para = found ? *found : m_text.defaultParaFormat();
        listItem = false;
        if (version >= 6) {
          if (textFormatOpen) out.append("</TEXTFORMAT>");
          // The per-line margins beside images are layout, not attributes.
          EParaFormat attributes = para;
          attributes.resizeLineMargins(1);
          textFormatOpen = !attributes.isPlain();
          if (textFormatOpen) appendTextFormatOpen(&out, para);
          listItem = para.bullet;
        }
        if (listItem) {
          out.append("<LI>");
        } else {
          out.append("<P");
          appendHtmlAttribute(&out, "ALIGN",
                              para.align >= 0 && para.align <= 3 ? kAlignNames[para.align] : "");
          out.appendChar('>');
        }
        paragraphOpen = true;
      }
      if (c.charFormat != run) {
        if (run >= 0) writeRunClose(formatOf(run), &out);
        writeFontOpen(formatOf(c.charFormat), run >= 0 ? &formatOf(run) : nullptr, &stack, &out);
        run = c.charFormat;
        imageWritten = formatOf(run).extraText.hasText();
      }
      if (isLineBreak(c.code)) {
        closeParagraph();
        continue;
      }
      const ECharFormat& format = formatOf(run);
      if (format.extraText.hasText()) {
        if (!imageWritten) out.append(format.extraText.c_str());
        imageWritten = false;
        continue;
      }
      if (const char* entity = htmlEntityOf(c.code)) {
        out.append(entity);
      } else if (version <= 5) {
        if (c.code > 0xFF) out.appendChar(char(c.code >> 8));
        out.appendChar(char(c.code & 0xFF));
      } else {
        uint32_t code = c.code;
        const char16_t next = offset + 1 < l.length && pos + 1 < last ? l.chars[size_t(offset) + 1].code : 0;
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00u);
          ++offset;
          ++pos;
        }
        out.appendN(reinterpret_cast<const char*>(bytes), size_t(base::utf8Encode(int32_t(code), bytes)));
      }
    }
  }
  if (paragraphOpen) closeParagraph();
  if (textFormatOpen) out.append("</TEXTFORMAT>");
  return out;
}

}  // namespace text
