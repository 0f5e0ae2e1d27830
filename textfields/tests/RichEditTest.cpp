// The engine record: a field made through the display host's seam from a
// writer-made DefineEditText and from every truncated copy of it, the
// script field without definition data, the measuring instance with and
// without the movie's embedded font, and the variable binding left when a
// field is deleted or collected.
#include "textfields/RichEdit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "player/display/Surface.h"
#include "textfields/tests/RichEditFakes.h"
#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Records.h"

namespace text::test {
namespace {

using moviewriter::EditTextDef;
using moviewriter::EditTextLayout;

constexpr uint16_t kFieldId = 2;
constexpr uint16_t kBorder = 0x0800, kAutoSize = 0x4000, kMultiline = 0x0020, kHtml = 0x0200;

EditTextDef fullDefinition() {
  EditTextDef def;
  def.bounds = {-40, 2040, -40, 440};
  def.fontId = 1;
  def.height = 240;
  def.variableName = "score";
  def.text = "Hello";
  def.flags = kBorder | kAutoSize | kMultiline;
  def.color = moviewriter::Rgba{0x10, 0x20, 0x30, 0x80};
  def.maxChars = 12;
  def.layout = EditTextLayout{2, 40, 60, -20, -10};
  return def;
}

// A font "Probe" of ' ', 'A', 'V'.
moviewriter::FontDef probeFont() { return squareFont({u' ', u'A', u'V'}); }

class RichEditTest : public FieldTest {
 protected:
  // A display object showing the character, its field made by the seam.
  player::SObject* place(player::CharacterDefinition* character) {
    auto* object = new (gc) player::SObject();
    object->setCharacter(character);
    object->createTextEditor();
    return object;
  }
  static RichEdit* fieldOf(player::SObject* object) { return object->props().textEditor; }
};

TEST_F(RichEditTest, AFieldReadsItsEditTextCharacter) {
  FontMovie movie(8, {moviewriter::defineFont2(1, probeFont(), 2),
                      moviewriter::defineEditText(kFieldId, fullDefinition())});
  player::CharacterDefinition* character = movie.movie.findCharacter(kFieldId);
  ASSERT_NE(character, nullptr);
  player::SObject* object = place(character);
  RichEdit* field = fieldOf(object);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->displayObject(), object);
  EXPECT_EQ(field->flags(),
            0x01u | 0x02 | 0x04 | 0x80 | kBorder | kAutoSize | kMultiline | 0x2000 | kEditBackground);
  EXPECT_EQ(field->geometry().autoSize(), kAutoSizeLeft);
  EXPECT_EQ(field->restriction().maxChars(), 12);
  EXPECT_EQ(field->defaultCharFormat()->color.word(), 0x80102030u);
  EXPECT_EQ(field->defaultCharFormat()->height, -240);
  EXPECT_EQ(field->defaultParaFormat().align, kAlignCenter);
  EXPECT_EQ(field->defaultParaFormat().leftMargin, 40);
  EXPECT_EQ(field->defaultParaFormat().rightMargin, 60);
  EXPECT_EQ(field->defaultParaFormat().indent, -20);
  EXPECT_EQ(field->defaultParaFormat().leading, -10);
  EXPECT_STREQ(field->binding().variableName().c_str(), "score");
  EXPECT_STREQ(field->binding().initialText().c_str(), "Hello");
  EXPECT_EQ(field->geometry().definedBounds().xmax, 2040);
  EXPECT_EQ(field->geometry().bounds().ymin, -40);
  EXPECT_EQ(field->borderColor().word(), 0xFF000000u);
  EXPECT_EQ(field->backgroundColor().word(), 0xFFFFFFFFu);
  EXPECT_EQ(field->layoutCache().textWidth(), -1);
  EXPECT_EQ(field->geometry().matrixUsable(), 1);
  EXPECT_EQ(field->binding().variableNeedsRead(), 1);
  EXPECT_EQ(field->lineCount(), 1);  // the first, empty line
  EXPECT_EQ(field->textLength(), 0);
  EXPECT_TRUE(field->isBound());
  EXPECT_STREQ(field->binding().path().c_str(), "_level0.score");
  EXPECT_EQ(field->movieVersion(), 8);  // its character's movie's, without a timeline

  // An HTML field keeps the alignment of its markup.
  EditTextDef html = fullDefinition();
  html.flags |= kHtml;
  FontMovie second(8, {moviewriter::defineEditText(kFieldId, html)});
  RichEdit* htmlField = fieldOf(place(second.movie.findCharacter(kFieldId)));
  EXPECT_EQ(htmlField->defaultParaFormat().align, kAlignLeft);
  EXPECT_EQ(htmlField->defaultParaFormat().leftMargin, 40);
}

// A character that names no font (no id; no class outside script movies)
// gives 12 points of the serif fallback in its own colour; one whose font id
// names nothing keeps what the character gave.
TEST_F(RichEditTest, ACharacterNamingNoFontTakesTheSerifFallback) {
  EditTextDef def = fullDefinition();
  def.fontId = 0;
  FontMovie movie(8, {moviewriter::defineEditText(kFieldId, def)});
  RichEdit* field = fieldOf(place(movie.movie.findCharacter(kFieldId)));
  ASSERT_NE(field, nullptr);
  const ECharFormat* format = field->defaultCharFormat();
  EXPECT_STREQ(format->fontNameUtf8.c_str(), "Times New Roman");
  EXPECT_EQ(format->height, -240);
  EXPECT_EQ(format->color.word(), 0x80102030u);
  EXPECT_EQ(format->flags, 0u);

  FontMovie missing(8, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  RichEdit* unnamed = fieldOf(place(missing.movie.findCharacter(kFieldId)));
  EXPECT_FALSE(unnamed->defaultCharFormat()->fontNameUtf8.hasText());
  EXPECT_EQ(unnamed->defaultCharFormat()->height, -240);
}

TEST_F(RichEditTest, TruncatedDefinitionsReadZeroForTheMissingValues) {
  FontMovie movie(8, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  const player::CharacterDefinition* full = movie.movie.findCharacter(kFieldId);
  ASSERT_NE(full, nullptr);
  const int32_t length = full->dataLength;
  ASSERT_EQ(length, 21 + 6 + 6);  // fields to the layout, "score", "Hello"
  for (int32_t cut = 0; cut <= length; ++cut) {
    SCOPED_TRACE(cut);
    // Exactly the cut's bytes on the heap, so a read past them is caught.
    std::unique_ptr<uint8_t[]> bytes = std::make_unique<uint8_t[]>(size_t(std::max(cut, 1)));
    std::memcpy(bytes.get(), full->data, size_t(cut));
    player::CharacterDefinition character = *full;
    character.data = bytes.get();
    character.dataLength = cut;
    RichEdit* field = fieldOf(place(&character));
    ASSERT_NE(field, nullptr);
    const auto present = [&](int32_t end) { return cut >= end; };
    if (cut == 0) {
      EXPECT_EQ(field->flags(), 0u);
    } else {
      EXPECT_EQ(field->flags() & 0xFFFF, present(2) ? 0x28A7u | kBorder | kAutoSize : 0u);
    }
    EXPECT_EQ(field->defaultCharFormat()->height, present(6) ? -240 : present(2) ? 0 : -1);
    EXPECT_EQ(field->defaultCharFormat()->color.word(), present(10)  ? 0x80102030u
                                                        : present(2) ? 0u
                                                                     : 0xFF000000u);
    EXPECT_EQ(field->restriction().maxChars(), present(12) ? 12 : 0);
    EXPECT_EQ(field->defaultParaFormat().align, present(13) ? kAlignCenter : kAlignLeft);
    EXPECT_EQ(field->defaultParaFormat().leftMargin, present(15) ? 40 : 0);
    EXPECT_EQ(field->defaultParaFormat().rightMargin, present(17) ? 60 : 0);
    EXPECT_EQ(field->defaultParaFormat().indent, present(19) ? -20 : 0);
    EXPECT_EQ(field->defaultParaFormat().leading, present(21) ? -10 : 0);
    const std::string name = std::string("score").substr(0, size_t(std::clamp(cut - 21, 0, 5)));
    EXPECT_EQ(
        std::string(field->binding().variableName().c_str() ? field->binding().variableName().c_str() : ""),
        name);
    const std::string text = std::string("Hello").substr(0, size_t(std::clamp(cut - 27, 0, 5)));
    EXPECT_EQ(
        std::string(field->binding().initialText().c_str() ? field->binding().initialText().c_str() : ""),
        text);
    EXPECT_EQ(field->isBound(), !name.empty());
    delete field;  // leaves the table before the bytes go
  }
  EXPECT_TRUE(host.table.empty());
}

TEST_F(RichEditTest, AScriptFieldWithoutDataStartsPlainAndUnbound) {
  player::CharacterDefinition* character = player::CharacterDefinition::create();
  character->init(nullptr, player::kScriptEditTextId, player::kEditTextCharacter, 0);
  character->bounds = {0, 2000, 0, 2000};
  RichEdit* field = fieldOf(place(character));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->flags(), 0u);
  EXPECT_EQ(field->restriction().maxChars(), 0);
  EXPECT_FALSE(field->isBound());
  EXPECT_EQ(field->binding().variableName().c_str(), nullptr);
  EXPECT_EQ(field->defaultCharFormat()->color.word(), 0xFF000000u);
  EXPECT_EQ(field->geometry().definedBounds().xmax, 2000);
  EXPECT_EQ(field->lineCount(), 1);
  delete field;
  player::CharacterDefinition::destroy(character, &host);
}

TEST_F(RichEditTest, ADestroyedBoundFieldNoLongerReceivesAssignments) {
  FontMovie movie(8, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  player::CharacterDefinition* character = movie.movie.findCharacter(kFieldId);
  player::SObject* first = place(character);
  player::SObject* second = place(character);
  RichEdit* a = fieldOf(first);
  RichEdit* b = fieldOf(second);
  host.assign("_level0.score");
  EXPECT_EQ(host.received[a], 1);
  EXPECT_EQ(host.received[b], 1);
  EXPECT_EQ(host.table["_level0.score"], b);  // the newest first
  EXPECT_EQ(b->binding().nextSameVariable(), a);

  delete b;
  EXPECT_EQ(second->props().textEditor, nullptr);  // the object's link is cleared
  host.received.clear();
  host.assign("_level0.score");
  EXPECT_EQ(host.received.count(b), 0u);
  EXPECT_EQ(host.received[a], 1);

  // Rebinding moves the field to the new path and reads the new variable.
  a->binding().setVariableNeedsRead(0);
  host.variables["_level0.lives"] = "3";
  a->setVariableName("lives");
  EXPECT_EQ(host.table.count("_level0.score"), 0u);
  EXPECT_EQ(host.table["_level0.lives"], a);
  EXPECT_EQ(a->getText16(0, a->textLength()), u"3");
  EXPECT_EQ(a->binding().variableNeedsRead(), 0);
  // A name that does not resolve leaves the field unregistered.
  host.resolves = false;
  a->bindVariable();
  EXPECT_FALSE(a->isBound());
  EXPECT_STREQ(a->binding().path().c_str(), "");
  EXPECT_TRUE(host.table.empty());
  host.resolves = true;
  a->bindVariable();
  delete a;
  EXPECT_TRUE(host.table.empty());
}

// Collection on: the sweep that finalizes a field and its display object.
class CollectedFieldTest : public RichEditTest {
 protected:
  CollectedFieldTest() { mode = gc::kGCModeFull; }
  // Two bound fields that nothing refers to once this returns.
  __attribute__((noinline)) void placeLoose(player::CharacterDefinition* character) {
    place(character);
    place(character);
  }
};

TEST_F(CollectedFieldTest, ACollectedBoundFieldLeavesTheTable) {
  FontMovie movie(8, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  placeLoose(movie.movie.findCharacter(kFieldId));
  ASSERT_EQ(host.table.size(), 1u);
  gc::test::clobberStack();
  gc->collect(false);
  EXPECT_TRUE(host.table.empty());
  host.assign("_level0.score");
  EXPECT_TRUE(host.received.empty());
}

TEST_F(RichEditTest, AMeasuringInstanceWithTheMovieFontMeasuresWithOutlines) {
  for (uint8_t version : {uint8_t(7), uint8_t(8)}) {
    SCOPED_TRACE(int(version));
    FontMovie movie(version, {moviewriter::defineFont2(1, probeFont(), 2)});
    ZVECharFormat format;
    format.setAll("Probe", -240, 0, player::SRGB::fromWord(0xFF000000u), version);
    RichEdit* field = RichEdit::createMeasuring(gc, &host, &movie.movie, format);
    EXPECT_TRUE(field->embedFonts());
    EXPECT_EQ(field->displayObject(), nullptr);
    EXPECT_EQ(field->movieVersion(), version);
    EXPECT_TRUE(field->defaultCharFormat()->equals(format));
    EXPECT_TRUE(field->text().savedFormat()->equals(format));
    const player::MATRIX& m = field->deviceMatrix();
    if (version >= 8) {
      EXPECT_EQ(m.form, player::kFloatForm);
      EXPECT_EQ(m.a, player::floatToWord(0.05f));
      EXPECT_EQ(field->geometry().inverseScale().d, player::floatToWord(20.0f));
    } else {
      EXPECT_EQ(m.form, player::kFixedForm);
      EXPECT_EQ(m.a, 3276);
      EXPECT_EQ(field->geometry().inverseScale().d, 0x140000);
    }
    // Measured with the font's advances (512 of 1024 at 12 points: 120
    // twips a glyph), never asking the platform.
    auto* device = static_cast<ZVEDevice*>(field->device());
    device->beginDraw(nullptr);
    EXPECT_EQ(device->mode, kEmbeddedFonts);
    field->defaultCharFormat()->applyToDevice(device, version);
    const std::vector<EChar> chars = charsOf(u"AV");
    EXPECT_DOUBLE_EQ(measureText(device, chars, 2, nullptr, nullptr, nullptr, 0), 240.0);
    EXPECT_TRUE(device->log.empty());
    device->endDraw();

    ZVECharFormat missing;
    missing.setAll("Absent", -240, 0, player::SRGB::fromWord(0xFF000000u), version);
    EXPECT_FALSE(RichEdit::createMeasuring(gc, &host, &movie.movie, missing)->embedFonts());
  }
}

}  // namespace
}  // namespace text::test

namespace text::test {
namespace {

TEST_F(RichEditTest, TheLanguageCodeComesFromTheFieldsFont) {
  struct Case {
    uint8_t version;
    uint8_t language;
    bool shiftJis;
    uint16_t fontId;
    int32_t code;
  } cases[] = {
      {8, 2, false, 1, 2},  // the font's language byte
      {8, 0, false, 1, 0},  // none: code-page breaking
      {8, 5, true, 1, 5},   // the language byte, not the Shift-JIS flag
      {8, 2, false, 0, 1},  // no font in the character
      {8, 2, false, 9, 1},  // a font id that is not defined
  };
  for (const Case& c : cases) {
    moviewriter::FontDef font = probeFont();
    font.language = c.language;
    font.shiftJis = c.shiftJis;
    EditTextDef def = fullDefinition();
    def.fontId = c.fontId;
    FontMovie movie(c.version,
                    {moviewriter::defineFont2(1, font, 2), moviewriter::defineEditText(kFieldId, def)});
    player::SObject* object = place(movie.movie.findCharacter(kFieldId));
    EXPECT_EQ(fieldOf(object)->fontLanguageCode(), c.code) << int(c.version) << " " << int(c.language);
  }
}

// A DefineEditText naming its font by class: the flags word with the
// font-class bit, the NUL-ended class name and the height, no variable.
moviewriter::Tag fontClassEditText(uint16_t id, const std::string& className) {
  moviewriter::BitWriter out;
  out.u16(id);
  moviewriter::writeRect(out, {0, 2000, 0, 400});
  out.u16(0x8000);
  out.string(className);
  out.u16(240);
  out.string("");
  return moviewriter::Tag{37, out.take()};
}

TEST_F(RichEditTest, AFontNamedByClassGivesItsLanguageInScriptMoviesOnly) {
  struct Case {
    bool script;
    const char* boundClass;
    int32_t code;
  } cases[] = {
      {true, "fx.Kana", 2},   // the class's font and its language byte
      {true, "fx.Other", 1},  // no font bound to the name
      {false, "fx.Kana", 1},  // a classic movie names no font classes
  };
  for (const Case& c : cases) {
    moviewriter::FontDef font = probeFont();
    font.language = 2;
    FontMovie movie(9, {moviewriter::defineFont2(1, font, 2), fontClassEditText(kFieldId, "fx.Kana")});
    movie.movie.isActionScript3 = c.script;
    movie.fakes.code.className = c.boundClass;
    movie.fakes.code.classCharacter = movie.font(1);
    player::SObject* object = place(movie.movie.findCharacter(kFieldId));
    EXPECT_EQ(fieldOf(object)->fontLanguageCode(), c.code) << c.script << " " << c.boundClass;
  }
}

TEST_F(RichEditTest, BelowA3DAncestorAFieldLaysOutInPixelsOfItsOwnTwips) {
  FontMovie movie(10, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  player::SObject* object = place(movie.movie.findCharacter(kFieldId));
  auto* parent = new (gc) player::SObject();
  player::MATRIX identity;
  player::matrixSetFloatScale(1.0f, 1.0f, &identity);
  object->setMatrix(identity);
  player::MATRIX scaled;
  player::matrixSetFloatScale(3.0f, 3.0f, &scaled);
  parent->setMatrix(scaled);
  object->setParent(parent);
  RichEdit* field = fieldOf(object);
  field->updateDeviceMatrix();
  EXPECT_FLOAT_EQ(player::matrixGetA(field->deviceMatrix()), 3.0f) << "the parent's scale, no device";
  // The 3D parent's own matrix stays out; its plane is in pixels.
  parent->enable3D();
  ASSERT_TRUE(parent->has3DTransform());
  field->updateDeviceMatrix();
  EXPECT_FLOAT_EQ(player::matrixGetA(field->deviceMatrix()), 0.05f);
  EXPECT_FLOAT_EQ(player::matrixGetD(field->deviceMatrix()), 0.05f);
  object->setParent(nullptr);
}

// An ancestor drawn through a cached surface places the field in the
// surface's pixels: the surface's child matrix goes before the ancestor's
// own matrix.
TEST_F(RichEditTest, ACachedAncestorsChildMatrixPlacesTheField) {
  FontMovie movie(10, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  player::SObject* object = place(movie.movie.findCharacter(kFieldId));
  auto* parent = new (gc) player::SObject();
  player::MATRIX identity;
  player::matrixSetFloatScale(1.0f, 1.0f, &identity);
  object->setMatrix(identity);
  player::MATRIX placed;
  player::matrixSetFloatScale(3.0f, 3.0f, &placed);
  placed.tx = 100;
  parent->setMatrix(placed);
  object->setParent(parent);
  parent->setCacheAsBitmap(true);
  coreplayer::Surface* surface = parent->props().surface;
  ASSERT_NE(surface, nullptr);
  // As a render pass leaves it: drawn cached, its children moved 60 twips left.
  surface->m_renderedState = surface->m_state;
  surface->m_childMatrix = identity;
  surface->m_childMatrix.tx = -60;
  RichEdit* field = fieldOf(object);
  field->updateDeviceMatrix();
  EXPECT_EQ(field->deviceMatrix().tx, 100 - 3 * 60);
  object->setParent(nullptr);
}

TEST_F(RichEditTest, TheDisplayHostsHooksResizeAndAutoSizeTheField) {
  FontMovie movie(8, {moviewriter::defineEditText(kFieldId, fullDefinition())});
  player::SObject* object = place(movie.movie.findCharacter(kFieldId));
  RichEdit* field = fieldOf(object);
  EXPECT_TRUE(host.editorResize(field, false, 3000));
  EXPECT_EQ(field->geometry().bounds().xmax, field->geometry().bounds().xmin + 3000);
  EXPECT_FALSE(host.editorResize(field, false, 3000));  // unchanged
  EXPECT_TRUE(host.editorResize(field, true, 500));
  EXPECT_EQ(field->geometry().bounds().ymax, field->geometry().bounds().ymin + 500);
  // Auto-size left: the field's empty text leaves the 2-pixel border on each side.
  player::SRECT out{};
  host.editorAutoSizeBounds(field, &out);
  EXPECT_EQ(out.xmin, field->geometry().bounds().xmin);
  EXPECT_TRUE(field->layoutCache().autoSizeValid());
}

}  // namespace
}  // namespace text::test
