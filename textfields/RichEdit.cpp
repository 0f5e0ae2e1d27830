// The text-field engine record: construction from an edit-text character
// or for measuring, the variable binding with the reads and writes of the
// bound variable, destruction, and the device's view of the field.
#include "textfields/RichEdit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/TextHelpers.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/REdge.h"
#include "render/raster/RColor.h"
#include "textfields/EmbeddedText.h"
#include "textfields/MarigelRenderer.h"

namespace text {

using player::SRECT;
using player::SRGB;

namespace {

using player::kDefineFont2Tag;
using player::kDefineFont3Tag;

// The float scales of a measuring instance and their 16.16 forms.
constexpr float kMeasuringScale = 0.05f;
constexpr float kMeasuringInverse = 20.0f;
constexpr int32_t kMeasuringScaleFixed = 3276;
constexpr int32_t kMeasuringInverseFixed = 0x140000;

// The format of an edit-text character that names no font: 12 points of
// the serif device font in the character's colour.
constexpr const char* kNoFontName = "Times New Roman";
constexpr int32_t kNoFontHeight = -240;

// Reads a definition's fields; a value that the data does not hold whole
// reads 0 (and ends the data), a text stops at its NUL or at the data's end.
class DefinitionReader {
 public:
  DefinitionReader(const uint8_t* data, int32_t length) : m_data(data), m_length(data ? length : 0) {}
  uint8_t byte() { return holds(1) ? m_data[m_pos++] : 0; }
  uint16_t word() {
    if (!holds(2)) return 0;
    m_pos += 2;
    return uint16_t(m_data[m_pos - 2] | m_data[m_pos - 1] << 8);
  }
  // Red, green, blue and alpha; all 0 unless whole.
  SRGB rgba() {
    SRGB color = SRGB::fromWord(0);
    if (!holds(4)) return color;
    color.red = m_data[m_pos];
    color.green = m_data[m_pos + 1];
    color.blue = m_data[m_pos + 2];
    color.alpha = m_data[m_pos + 3];
    m_pos += 4;
    return color;
  }
  void skip(int32_t count) {
    if (holds(count)) m_pos += count;
  }
  void text(player::PlumoString* out) {
    const int32_t start = m_pos;
    while (m_pos < m_length && m_data[m_pos]) ++m_pos;
    out->assignPrefix(reinterpret_cast<const char*>(m_data + start), size_t(m_pos - start));
    if (m_pos < m_length) ++m_pos;  // the NUL
  }
  bool holds(int32_t count) {
    if (count <= m_length - m_pos) return true;
    m_pos = m_length;
    return false;
  }
  void skipText() {
    while (m_pos < m_length && m_data[m_pos]) ++m_pos;
    if (m_pos < m_length) ++m_pos;
  }

 private:
  const uint8_t* m_data;
  int32_t m_length;
  int32_t m_pos = 0;
};

}  // namespace

RichEdit* RichEdit::create(player::SObject* object, RichEditHost* host) {
  return new (gc::GC::gcOf(object)) RichEdit(object, host);
}

RichEdit* RichEdit::createMeasuring(gc::GC* gc, RichEditHost* host, player::ScriptPlayer* movie,
                                    const ECharFormat& format) {
  return new (gc) RichEdit(host, movie, format);
}

void RichEdit::initCommon() {
  m_geometry.reset(m_host->rasterPlayer());
  player::colorTransformSetIdentity(&m_colorTransform);
  m_text.defaultParaFormat().reset();
  m_text.savedParaFormat().reset();
  m_device = m_host->makeDevice();
  m_device->owner = this;
  m_text.makeFormats();
  player::matrixSetIdentity(&m_deviceMatrix, m_host->rasterPlayer());
}

RichEdit::RichEdit(player::SObject* object, RichEditHost* host) : m_text(*host), m_host(host) {
  gc::writeBarrier(&m_displayObject, object);
  initCommon();
  const player::CharacterDefinition* character = object ? object->character() : nullptr;
  if (character) {
    m_geometry.setBounds(character->bounds);
    m_geometry.setDefinedBounds(character->bounds);
  }
  if (character && character->data && character->dataLength > 0) {
    readDefinition(character->data, character->dataLength);
  } else {
    m_flags = 0;
    m_restriction.setMaxChars(0);
    m_binding.clearVariableName();
    m_binding.clearInitialText();
    clearRegistration();
  }
  // The character's format: its colour over opaque black, its height, the
  // name and style of its font.
  if (!(m_flags & kEditHasTextColor)) m_text.defaultCharFormat()->color = SRGB::fromWord(0xFF000000u);
  if (character && character->data) loadDefinitionFont();
  if (character && character->data && character->dataLength > 0) {
    m_definitionFormat = m_host->makeCharFormat();
    m_definitionFormat->assign(*m_text.defaultCharFormat());
    m_definitionParaFormat = m_text.defaultParaFormat();
  }
  insertLine(0);
  if (m_binding.variableName().hasText()) bindVariable();
}

RichEdit::RichEdit(RichEditHost* host, player::ScriptPlayer* movie, const ECharFormat& format)
    : m_text(*host), m_host(host), m_movie(movie) {
  initCommon();
  m_text.defaultCharFormat()->assign(format);
  m_text.savedFormat()->assign(format);
  // The movie's font with outlines: measure with it.
  m_flags |= kEditUseOutlines;
  if (!findEmbeddedFont(m_device.get(), &format, nullptr)) m_flags &= ~kEditUseOutlines;
  player::MATRIX inverse = m_geometry.inverseScale();
  if (movie && movie->version >= 8 && player::usesFloatForm(m_host->rasterPlayer())) {
    player::matrixSetFloatScale(kMeasuringScale, kMeasuringScale, &m_deviceMatrix);
    player::matrixSetFloatScale(kMeasuringInverse, kMeasuringInverse, &inverse);
  } else {
    player::matrixSetFixedScale(kMeasuringScaleFixed, kMeasuringScaleFixed, &m_deviceMatrix);
    player::matrixSetFixedScale(kMeasuringInverseFixed, kMeasuringInverseFixed, &inverse);
  }
  m_geometry.setInverse(inverse, m_geometry.matrixUsable());
  insertLine(0);
}

void RichEdit::resetFormatsFromDefinition() {
  if (!m_definitionFormat) return;
  m_text.defaultCharFormat()->assign(*m_definitionFormat);
  m_text.defaultParaFormat() = m_definitionParaFormat;
}

void RichEdit::readDefinition(const uint8_t* data, int32_t length) {
  DefinitionReader in(data, length);
  m_flags = in.word();
  if (m_flags & kEditBorder) m_flags |= kEditBackground;
  if (m_flags & kEditAutoSize) m_geometry.setAutoSizeMode(kAutoSizeLeft);
  // The font id, class and height: the formats take them from the character.
  if (m_flags & kEditHasFont) in.skip(2);
  if (m_flags & kEditHasFontClass) in.skipText();
  if (m_flags & (kEditHasFont | kEditHasFontClass)) {
    const uint16_t height = in.word();
    m_text.defaultCharFormat()->height = -int32_t(height);
  }
  if (m_flags & kEditHasTextColor) m_text.defaultCharFormat()->color = in.rgba();
  if (m_flags & kEditHasMaxLength) m_restriction.setMaxChars(in.word());
  if (m_flags & kEditHasLayout) {
    const uint8_t align = in.byte();
    if (!(m_flags & kEditHtml)) m_text.defaultParaFormat().align = align;
    m_text.defaultParaFormat().leftMargin = in.word();
    m_text.defaultParaFormat().rightMargin = in.word();
    m_text.defaultParaFormat().indent = int16_t(in.word());
    m_text.defaultParaFormat().leading = int16_t(in.word());
  }
  player::PlumoString text;
  in.text(&text);
  m_binding.setVariableName(text);
  if (m_flags & kEditHasText) {
    in.text(&text);
    m_binding.setInitialText(text);
  }
}

const player::CharacterDefinition* RichEdit::definitionFont() const {
  const player::CharacterDefinition* character = m_displayObject ? m_displayObject->character() : nullptr;
  if (!character || !character->data || character->dataLength < 4 || !character->movie) return nullptr;
  player::ScriptPlayer* movie = character->movie;
  const uint16_t definitionFlags = uint16_t(character->data[0] | character->data[1] << 8);
  const player::CharacterDefinition* font = nullptr;
  if (definitionFlags & kEditHasFont) {
    font = movie->findCharacter(uint16_t(character->data[2] | character->data[3] << 8));
  } else if ((definitionFlags & kEditHasFontClass) && movie->isActionScript3) {
    // The class name ends within the tag's data or names no font.
    const char* name = reinterpret_cast<const char*>(character->data + 2);
    if (!std::memchr(name, 0, size_t(character->dataLength - 2))) return nullptr;
    player::MovieCodeSeam* code = movie->seams().code;
    font = code ? code->characterForClass(movie, name) : nullptr;
  }
  return font && font->kind == player::kFontCharacter ? font : nullptr;
}

bool RichEdit::definitionNamesNoFont() const {
  const player::CharacterDefinition* character = m_displayObject ? m_displayObject->character() : nullptr;
  if (!character || !character->data || character->dataLength < 2) return false;
  const uint16_t definitionFlags = uint16_t(character->data[0] | character->data[1] << 8);
  if (definitionFlags & kEditHasFont) return false;
  const bool byClass =
      (definitionFlags & kEditHasFontClass) && character->movie && character->movie->isActionScript3;
  return !byClass;
}

void RichEdit::loadDefinitionFont() {
  if (definitionNamesNoFont()) {
    ECharFormat* format = m_text.defaultCharFormat();
    format->setAll(kNoFontName, kNoFontHeight, 0, format->color, movieVersion());
    return;
  }
  const player::CharacterDefinition* font = definitionFont();
  if (!font) return;
  const player::FontPart& part = font->kindData.font;
  const uint8_t* name = nullptr;
  int32_t nameLength = 0;
  uint32_t style = 0;
  if (font->tagCode == kDefineFont2Tag || font->tagCode == kDefineFont3Tag) {
    // The flags byte, the language byte, the name's length and its bytes.
    if (!part.fontData || part.fontLength < 3) return;
    nameLength = part.fontData[2];
    if (3 + nameLength > part.fontLength) return requestQuit();
    name = part.fontData + 3;
    const uint8_t fontFlags = part.fontData[0];
    if (fontFlags & 0x1) style |= kFormatBold;
    if (fontFlags & 0x2) style |= kFormatItalic;
    if (fontFlags & 0x40) style |= kFormatShiftJis;
  } else if (part.infoData && part.infoLength > 0) {
    // The info record: the name's length and bytes, then its flags.
    nameLength = part.infoData[0];
    if (1 + nameLength >= part.infoLength) return requestQuit();
    name = part.infoData + 1;
    const uint8_t infoFlags = part.infoData[1 + nameLength];
    if (infoFlags & 0x2) style |= kFormatBold;
    if (infoFlags & 0x4) style |= kFormatItalic;
    if (infoFlags & 0x10) style |= kFormatShiftJis;  // the info record's Shift-JIS bit
  } else {
    return;
  }
  if (m_flags & kEditHtml) style &= ~(kFormatBold | kFormatItalic);
  const std::string text(reinterpret_cast<const char*>(name), size_t(nameLength));
  m_text.defaultCharFormat()->setFontName(text.c_str(), movieVersion());
  m_text.defaultCharFormat()->flags =
      (m_text.defaultCharFormat()->flags & ~(kFormatBold | kFormatItalic | kFormatShiftJis)) | style;
  m_text.defaultCharFormat()->flags &= ~kFormatMetricsCached;
}

RichEdit::~RichEdit() {
  const bool explicitDestroy = player::destroyedExplicitly(this);
  const bool heapGoing = gc::GC::gcOf(this)->destroying();
  // The player's table goes with the player before its heap; until then
  // every way out, a sweep too, takes the field out of it.
  if (!heapGoing) clearRegistration();
  // Collected, the display object is unreachable with the field (or no
  // longer links it) and may be gone: only a deleted field clears its link.
  if (explicitDestroy && m_displayObject && m_displayObject->props().textEditor == this)
    m_displayObject->setTextEditor(nullptr);
  m_displayObject = nullptr;
  m_embedded.dropRenderer();
  m_tempBitmap.releaseAll();
  m_text.clearLines();
  if (heapGoing) m_embedded.forgetEdges();
  releaseEmbeddedLists();
  m_device.reset();
}

int32_t RichEdit::lineLengthAt(int32_t line) const {
  if (line == -1) {
    int32_t offset;
    posToLine(m_selection.end(), &line, &offset);
  }
  return line >= 0 && line < lineCount() ? m_text.line(line).length : -1;
}

void RichEdit::forgetDisplayObject() {
  clearRegistration();
  // Its drawing goes with it: the glyph fill's glyphs belong to the
  // renderer, which may go before the field.
  m_embedded.dropRenderer();
  releaseEmbeddedLists();
  gc::writeBarrier(&m_displayObject, static_cast<player::SObject*>(nullptr));
}

void RichEdit::clearRegistration() {
  if (m_binding.registered()) m_host->removeBoundField(this);
  m_binding.setRegistered(false);
  m_binding.setNextSameVariable(nullptr);
}

void RichEdit::setVariableName(const char* name) {
  m_binding.setVariableName(name ? name : "");
  bindVariable();
}

void RichEdit::bindVariable() {
  const bool wasBound = m_binding.registered();
  clearRegistration();
  m_binding.clearPath();
  player::PlumoString path;
  if (m_displayObject && m_binding.variableName().hasText() &&
      m_host->resolveVariablePath(m_displayObject, m_binding.variableName().c_str(), &path) &&
      path.hasText()) {
    m_binding.setPath(path.c_str());
    m_host->addBoundField(m_binding.path().c_str(), this);
    m_binding.setRegistered(true);
  } else {
    m_binding.setPath("");
  }
  // A rebound field reads its new variable at once.
  if (wasBound) {
    m_binding.setVariableNeedsRead(true);
    updateFromVariable();
  }
}

// A bound field and its variable: the variable's value read into the field
// (the initial text when it has none, written back into it), the focus of a
// field that stood at the same depth on the same variable taken over, and
// the field's text written into the variable. An update runs inside the
// binding's read scope, so a setText that reaches the variable again does
// not recurse.
void RichEdit::updateFromVariable() {
  if (m_binding.readingVariable() || !m_displayObject) return;
  const FieldBinding::ReadScope reading(m_binding);
  const std::unique_ptr<RichEditSecurityScope> security = m_host->enterMovieSecurityContext(this);
  const player::PlumoString& boundPath = m_binding.path();
  const bool bound = boundPath.hasText();
  bool hasValue = false;
  // The value is taken only when asked for, and otherwise tells only
  // whether the initial text is due: without either the variable is not
  // read, so a field laid out again (each move of an auto-sized one) does
  // not convert its variable's whole text to throw it away.
  if (bound && (m_binding.variableNeedsRead() || m_binding.initialText().hasText())) {
    player::PlumoString value;
    hasValue = m_host->readVariableText(this, boundPath.c_str(), &value);
    if (m_binding.variableNeedsRead()) {
      m_binding.setVariableNeedsRead(false);
      if (hasValue) setText(value.c_str() ? value.c_str() : "", true);
    }
  }
  if (!hasValue && m_binding.initialText().hasText()) {
    // Copies: setText may reach the variable code again.
    const std::string initial(m_binding.initialText().c_str());
    setText(initial, true);
    if (bound) {
      m_host->writeVariableText(this, boundPath.c_str(), initial.c_str());
    } else {
      // Without a variable the initial text is used once: a later update
      // (after script set the text) keeps the text.
      m_binding.clearInitialText();
    }
  }
  const SavedFieldFocus* saved = bound ? m_host->savedFocus(this) : nullptr;
  if (saved && saved->depth == m_displayObject->depth() &&
      player::equalsIgnoreCase(saved->variablePath.c_str(), boundPath.c_str())) {
    m_selection.setStart(std::clamp(saved->selectionStart, 0, m_text.length()));
    m_selection.setEnd(std::clamp(saved->selectionEnd, 0, m_text.length()));
    m_pointer.setDragState(saved->dragState);
    setScrollH(saved->scrollH);
    setScrollV(saved->scrollV);
    m_host->takeFocus(this);
  }
}

void RichEdit::writeVariable() {
  if (!m_binding.path().hasText()) return;
  const std::unique_ptr<RichEditSecurityScope> security = m_host->enterMovieSecurityContext(this);
  const player::PlumoString html = getHtmlText();
  m_host->writeVariableText(this, m_binding.path().c_str(), html.c_str() ? html.c_str() : "");
}

void RichEdit::writeEditedVariable() {
  if (!m_binding.variableName().hasText()) return;
  writeVariable();
  m_host->callChangedHandler(this);
}

namespace {

// The version of the movie that defined the object's character; 0 when
// the object has no character of a movie.
int32_t characterMovieVersion(const player::SObject* object) {
  const player::CharacterDefinition* character = object->character();
  return character && character->movie && character->movie->version > 0 ? character->movie->version : 0;
}

// A placed field's version is its character's movie's, else its own
// timeline's, else its parent's (10 when none of them has a movie).
int32_t displayedMovieVersion(const player::SObject* object) {
  if (const int32_t version = characterMovieVersion(object)) return version;
  if (object->timeline()) return object->movieVersion();
  const player::SObject* parent = object->parent();
  if (!parent) return object->movieVersion();
  if (const int32_t version = characterMovieVersion(parent)) return version;
  return parent->movieVersion();
}

}  // namespace

int32_t RichEdit::movieVersion() const {
  if (!m_cachedMovieVersion) {
    // A field of no movie takes the player's effective version.
    render::RasterPlayer* raster = m_host->rasterPlayer();
    if (m_displayObject) m_cachedMovieVersion = displayedMovieVersion(m_displayObject);
    else if (m_movie) m_cachedMovieVersion = m_movie->version;
    else m_cachedMovieVersion = raster ? raster->effectiveMovieVersion() : 10;
  }
  return m_cachedMovieVersion;
}

const player::ColorTransform* RichEdit::colorTransform() const {
  return m_displayObject ? &m_colorTransform : nullptr;
}

bool RichEdit::isMask() const { return m_displayObject && m_displayObject->props().clipDepth != 0; }

render::RasterPlayer* RichEdit::rasterPlayer() { return m_host->rasterPlayer(); }

SRECT RichEdit::characterBounds() const {
  const player::CharacterDefinition* character = m_displayObject ? m_displayObject->character() : nullptr;
  return character ? character->bounds : m_geometry.definedBounds();
}

player::ScriptThread* RichEdit::timeline() const {
  if (m_displayObject) return m_host->fieldTimeline(m_displayObject);
  return m_movie;
}

player::ScriptPlayer* RichEdit::loadedMovie(int32_t index) const { return m_host->loadedMovie(index); }

void RichEdit::requestQuit() { m_host->requestQuit(); }

}  // namespace text
