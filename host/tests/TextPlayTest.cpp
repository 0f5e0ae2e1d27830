// A movie whose compiled code makes a text field (htmlText, a TextFormat
// over the whole text, a selection), played by the headless host player:
// the field's engine runs on the host's device fonts and draws through its
// temporary canvas. The frame is held against an image built apart from
// the engine: FreeType's unhinted renderings of the same glyphs in
// Liberation Sans (the "Arial" alias) at 20 pixels, masked by cairo onto
// white at the device's pen positions (each space's end on a whole
// pixel); ImageMagick counts the pixels that differ beyond a fuzz.
// textWidth is within a pixel of pango-view's width of the line (kerning
// off, laid out at 64 times the size, since Pango rounds each advance to a
// whole pixel), and a pixel more for each space, whose end the device
// takes up to a whole pixel. The native editor binds to the field once a
// click gives it the focus, and what it types lands in the field.
#include <cairo.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/paths/TargetPaths.h"
#include "gc/alloc/SystemMemory.h"
#include "host/assembly/HostFieldDevices.h"
#include "host/assembly/ZVPlayer.h"
#include "host/fonts/TextFieldDevice.h"
#include "host/fonts/tests/GlyphReference.h"
#include "host/display/TextEditController.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/textplayfixturesAbc.h"
#include "binding/text/TextFieldClasses.h"
#include "player/core/CorePlayer.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "render/raster/Canvas.h"
#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/font/Font.h"
#include "text/engine/services/CoreServices.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::textplayfixtures;

constexpr int32_t kWidth = 320, kHeight = 80;
// The field's text starts 2 pixels inside the field at (10, 10).
constexpr int32_t kTextLeft = 12, kTextTop = 12;
constexpr int32_t kPixels = 20;
constexpr uint32_t kColour = 0x2040A0;
const std::string kLine = "Plumo plays text";
const double kLineSpaces = double(std::count(kLine.begin(), kLine.end(), ' '));

std::vector<uint8_t> textMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.textplay.TextDocument"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("plumo-textplay-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

void writePng(const uint32_t* pixels, int32_t stride, const std::string& path) {
  ASSERT_TRUE(host::test::writeArgbPng(pixels, kWidth, kHeight, stride, path)) << path;
}

// The line drawn by FreeType and cairo: white, then each glyph's coverage
// in the colour at the rounded pen, the baseline the font's rounded ascender
// below the text's top.
std::vector<uint32_t> referenceImage() {
  std::vector<uint32_t> image(size_t(kWidth) * kHeight, 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, (kColour >> 16) / 255.0, ((kColour >> 8) & 0xFF) / 255.0,
                       (kColour & 0xFF) / 255.0);
  const std::vector<std::string> file =
      base::test::runToolLines("fc-match -f '%{file}\\n' 'Liberation Sans'");
  EXPECT_EQ(file.size(), 1u);
  FT_Library library;
  FT_Face face;
  if (file.size() == 1 && FT_Init_FreeType(&library) == 0) {
    if (FT_New_Face(library, file[0].c_str(), 0, &face) == 0) {
      FT_Set_Char_Size(face, 0, kPixels * 64, 72, 72);
      const int32_t baseline = kTextTop + int32_t((face->size->metrics.ascender + 32) >> 6);
      // The pen: the unscaled advances at the size, a space's end taken up
      // to a whole pixel; each glyph at the pen rounded.
      double pen = 0;
      for (char c : kLine) {
        const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(c));
        FT_Fixed advance = 0;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        const int32_t origin = kTextLeft + int32_t(std::lround(pen));
        const double step = double(advance) * kPixels / face->units_per_EM;
        pen = c == ' ' ? std::ceil(pen + std::round(step)) : pen + step;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        host::test::maskRenderedGlyph(cr, face, origin, baseline);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return image;
}

// Pango's logical width of the line in pixels.
double pangoWidth() {
  const std::string png = tempPath("pango.png");
  base::test::runToolLines(
      "pango-view -q --markup --font='Liberation Sans " + std::to_string(kPixels * 64) +
      "px' --hinting=none --hint-metrics=off --margin=0 --text='<span font_features=\"kern 0\">" + kLine +
      "</span>' -o '" + png + "'");
  const std::vector<std::string> size = base::test::runToolLines("identify -format '%w\\n' '" + png + "'");
  std::filesystem::remove(png);
  return size.size() == 1 ? std::stod(size[0]) / 64.0 : -1;
}

// The one text field on the stage, or null.
velmora::TextFieldObject* stageField(player::DisplayList& list) {
  std::vector<player::SObject*> walk{list.root()};
  while (!walk.empty()) {
    player::SObject* node = walk.back();
    walk.pop_back();
    for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) {
      if (velmora::TextFieldObject* field = velmora::TextFieldObject::ofNode(child)) return field;
      walk.push_back(child);
    }
  }
  return nullptr;
}

TEST(TextPlay, AScriptMadeFieldDrawsItsLineAsFreeTypeDoesAndMeasuresAsPango) {
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(textMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());

  double width = 0;
  int32_t begin = -1, end = -1, lines = 0;
  std::string text;
  player.inspectStage([&](player::DisplayList& list) {
    velmora::TextFieldObject* field = stageField(list);
    ASSERT_NE(field, nullptr);
    width = field->textWidth();
    begin = field->selectionBeginIndex();
    end = field->selectionEndIndex();
    lines = field->numLines();
  });
  EXPECT_EQ(begin, 0);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(lines, 1);
  const double pango = pangoWidth();
  ASSERT_GT(pango, 0);
  EXPECT_LE(std::abs(width - pango), 1.0 + kLineSpaces) << width << " " << pango;

  render::Canvas* frame = player.frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->width(), kWidth);
  const std::vector<uint32_t> expected = referenceImage();
  const std::string actualPng = tempPath("actual.png"), expectedPng = tempPath("expected.png");
  writePng(reinterpret_cast<const uint32_t*>(frame->getBits()), frame->getRowBytes() / 4, actualPng);
  writePng(expected.data(), kWidth, expectedPng);
  // Some ink is there at all: the field was drawn.
  const std::vector<std::string> ink = base::test::runToolLines(
      "compare -metric AE -fuzz 3% '" + actualPng + "' xc:white[" + std::to_string(kWidth) + "x" +
      std::to_string(kHeight) + "!] null: 2>&1; echo");
  const std::vector<std::string> differing = base::test::runToolLines(
      "compare -metric AE -fuzz 3% '" + actualPng + "' '" + expectedPng + "' null: 2>&1; echo");
  ASSERT_FALSE(differing.empty());
  ASSERT_FALSE(ink.empty());
  EXPECT_GT(std::stoi(ink[0]), 100) << actualPng;
  EXPECT_LE(std::stoi(differing[0]), 8) << actualPng << " " << expectedPng;
  if (!HasFailure()) {
    std::filesystem::remove(actualPng);
    std::filesystem::remove(expectedPng);
  }
}

// The assembly's text services slot is where the played field's device
// looks its family up: after the frame the slot's services exist, their
// device-font cache holds the field's "Arial" (as "ArialMT"), and the face
// the field laid out with is one of its own over the cached font's file (the one fc-match gives
// for its stand-in), while the field measures as before; the services'
// missing-glyph font has its player font record.
TEST(TextPlay, APlayedFieldLaysOutWithTheFontOfTheTextServicesCache) {
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  EXPECT_EQ(player.textServices(), nullptr) << "no slot before load";
  std::string error;
  ASSERT_TRUE(player.load(textMovie(), &error)) << error;
  cts::CoreServicesSlot* slot = player.textServices();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->services(), nullptr) << "the services are made on the first need";
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  cts::CoreServices* services = slot->services();
  ASSERT_NE(services, nullptr) << "the field's layout asked the slot";

  std::string fieldFile;
  std::map<std::u16string, std::string> cached;  // the cache's names and their files
  double width = 0;
  player.inspectStage([&](player::DisplayList& list) {
    velmora::TextFieldObject* field = stageField(list);
    ASSERT_NE(field, nullptr);
    width = field->textWidth();
    auto* device = static_cast<host::ZVEDevice*>(field->editor()->device());
    ASSERT_NE(device->font(), nullptr);
    fieldFile = device->font()->file;
    cts::CoreLockScope lock(slot->lock());
    for (cts::FontCacheEntry* entry = services->fontCache->entries; entry; entry = entry->next) {
      const cts::DevicePlatformFont* font = cts::deviceSourcePlatformFont(entry->font->source);
      ASSERT_NE(font, nullptr);
      EXPECT_NE(font->face, device->face()) << "the field's face is its own";
      cached[std::u16string(entry->name, entry->length)] = font->file;
    }
  });
  {
    // The services' missing-glyph font came with its player font record, a
    // font character drawn through the movie's font engine.
    cts::CoreLockScope lock(slot->lock());
    ASSERT_NE(services->fallbackFontObject, nullptr);
    auto* record = static_cast<player::CharacterDefinition*>(services->fallbackClientData);
    ASSERT_NE(record, nullptr) << "the fallback record is attached in the program";
    EXPECT_EQ(cts::FCM_GetClientData(services->fallbackFontObject), record);
    EXPECT_EQ(record->kind, player::kFontCharacter);
    EXPECT_NE(record->kindData.font.engine, nullptr);
  }
  ASSERT_TRUE(cached.contains(u"ArialMT"))
      << "the field's family, kept by the cache under its PostScript name";
  EXPECT_EQ(fieldFile, cached[u"ArialMT"]) << "the field's face over the cached font's file";
  const std::vector<std::string> standIn =
      base::test::runToolLines("fc-match -f '%{file}\\n' 'Liberation Sans'");
  ASSERT_EQ(standIn.size(), 1u);
  EXPECT_EQ(fieldFile, standIn[0]);
  const double pango = pangoWidth();
  ASSERT_GT(pango, 0);
  EXPECT_LE(std::abs(width - pango), 1.0 + kLineSpaces) << width << " " << pango;
}

// The font natives' device fonts are the fields' font service's: the
// families fc-list names first for each font, each once, sorted, none
// hidden; and their slot is the one the assembly gives the fields.
TEST(TextPlay, TheFontNativesListTheFamiliesFcListNames) {
  host::HostFieldDevices fields;
  velmora::TextFontSeams& seams = fields;
  std::vector<std::string> expected = base::test::runToolLines("fc-list -f '%{family[0]}\\n'");
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::erase_if(expected, [](const std::string& name) { return name.empty() || name.front() == '.'; });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(seams.deviceFontNames(), expected);
  EXPECT_EQ(seams.coreServicesSlot(), nullptr) << "none before the assembly gives one";
  EXPECT_EQ(seams.coreServices(), nullptr);
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  gc::GCHeap* heap = gc::heapCreate(config);
  ASSERT_NE(heap, nullptr);
  {
    cts::CoreServicesSlot slot(heap, fields.fonts());
    fields.setTextServices(&slot);
    EXPECT_EQ(seams.coreServicesSlot(), &slot);
    cts::CoreServices* services = seams.coreServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(slot.services(), services) << "made in the fields' slot";
    EXPECT_EQ(seams.coreServices(), services) << "made once";
    fields.setTextServices(nullptr);
  }
  gc::heapDestroy();
}

// A played classic field bound to a variable: its initial text goes into
// the variable, which names the clip's variable by its full path; a value
// stored later shows in the field after the next frame; the classic
// paths' refresh makes a bound field read its variable again, while an
// unbound field keeps what it shows.
TEST(TextPlay, APlayedFieldShowsItsBoundVariable) {
  mw::Movie m(8, {0, kWidth * 20, 0, kHeight * 20}, 12.0);
  const uint16_t bound = m.takeId();
  mw::EditTextDef def;
  def.bounds = {0, 100 * 20, 0, 30 * 20};
  def.variableName = "v";
  def.text = "init";
  m.add(mw::defineEditText(bound, def));
  const uint16_t plain = m.takeId();
  def.variableName.clear();
  def.text = "plain";
  m.add(mw::defineEditText(plain, def));
  m.frame().place(1, bound);
  m.frame().place(2, plain);
  m.showFrame();
  m.showFrame();
  m.frame().remove(1);
  m.showFrame();
  m.showFrame();
  player::test::HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(m.fws(), &error)) << error;
  ASSERT_TRUE(played.playFrame());

  auto fieldAt = [](CorePlayer& player, int32_t depth) -> text::RichEdit* {
    player::DisplayList* list = player.displayList();
    for (player::SObject* node = list ? host::rootMovieNode(*list)->firstChild() : nullptr; node;
         node = node->nextSibling())
      if (node->depth() == depth) return node->props().textEditor;
    return nullptr;
  };
  auto shown = [](text::RichEdit* field) {
    return field ? field->getTextBytes(0, 0x7fffffff) : "<no field>";
  };
  auto variable = [](CorePlayer& player, classic::TargetPaths& paths) {
    classic::HeldAtom value, owner;
    if (!paths.resolveVariableTarget(player.rootPlayer(), paths.calls().nameAtom("_level0.v"), value.atom,
                                     owner.atom, 0))
      return std::string("<none>");
    char* text = paths.calls().atomToNewText(value.atom);
    std::string out = text ? text : "";
    gc::freeIfNotNull(text);
    return out;
  };
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    text::RichEdit* field = fieldAt(player, 1);
    ASSERT_NE(field, nullptr);
    // The root timeline's dot path names its level: the root movie's node
    // is level 0 under the stage.
    EXPECT_EQ(field->binding().path().c_str() ? std::string(field->binding().path().c_str()) : "",
              "_level0.v");
    EXPECT_EQ(shown(field), "init");
    EXPECT_EQ(variable(player, paths), "init") << "the initial text goes into the variable";
    paths.setVariableByPathText(player.rootPlayer(), "_level0.v", "Salaam");
  });
  ASSERT_TRUE(played.playFrame());
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    text::RichEdit* field = fieldAt(player, 1);
    text::RichEdit* other = fieldAt(player, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(shown(field), "Salaam") << "a stored value shows after the frame";
    field->setText("typed", false);
    other->setText("typed", false);
    paths.refreshTextFields(player.displayList()->root());
    EXPECT_EQ(shown(field), "Salaam") << "a refresh reads the variable again";
    EXPECT_EQ(shown(other), "typed") << "an unbound field keeps its text";
  });
  // The timeline deletes the bound field's node; its field, which the
  // collector frees later, has left the variable's table, so a stored
  // value touches no deleted node at the next frame.
  ASSERT_TRUE(played.playFrame());
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    EXPECT_EQ(fieldAt(player, 1), nullptr);
    paths.setVariableByPathText(player.rootPlayer(), "_level0.v", "Khoda hafez");
  });
  ASSERT_TRUE(played.playFrame());
  EXPECT_FALSE(played.quit());
}

// A new Array with its own AS3 push added as the target's listener of the
// type: it keeps every event heard, and the target's listener list keeps
// it (so it may be read in a later script call while the target lives).
velmora::Atom hearInArray(player::test::ScriptAccess& s, velmora::Atom target, const char* type) {
  const velmora::Atom list = s.construct("Array");
  velmora::AvmCore* core = s.toplevel()->core();
  velmora::Namespace* as3 =
      core->internNamespace(core->newNamespace(core->internLatin1("urn:plumo:as3:builtin")));
  const velmora::Multiname push(as3, core->internLatin1("push"));
  velmora::VTable* vtable = static_cast<velmora::ScriptObject*>(velmora::atomPtr(list))->vtable;
  s.call(target, "addEventListener",
         {s.string(type), vtable->toplevel()->getPropertyByBinding(list, &push, vtable)});
  return list;
}

// The native editor over a played input field: a scripted click gives the
// script-made field the focus and binds the editor to it (the keyboard
// appears on the next pass), an input method's composition stays the
// editor's, committed text is written into the field with one "change",
// an unchanged write tells nothing, and Return hands the field a key down
// and up of character 13, then drops the focus and the
// editor with it.
TEST(TextPlay, TheNativeEditorTypesIntoAClickedInputField) {
  player::test::ScriptHarness movie(&fx::kDescriptor, textMovie());
  ASSERT_TRUE(movie.loaded());
  ASSERT_TRUE(movie.step(2));
  // The field's "change", "keyDown" and "keyUp" events, kept by the field on the stage.
  velmora::Atom heard = 0, downs = 0, ups = 0;
  auto fieldState = [&](int32_t* changes, std::string* text, bool* focused) {
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
      *text = s.text(s.get(field, "text"));
      *changes = velmora::atomToInt32(s.get(heard, "length"));
      *focused = s.get(s.get(s.document(), "stage"), "focus") == field;
    }));
  };
  ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
    const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
    s.set(field, "type", s.string("input"));
    s.set(field, "text", s.string("Hi"));
    heard = hearInArray(s, field, "change");
    downs = hearInArray(s, field, "keyDown");
    ups = hearInArray(s, field, "keyUp");
  }));
  host::TextEditController* editor = movie.player.textEditController();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isKeyboardActive());

  ASSERT_TRUE(movie.tap(60, 30));
  int32_t changes = -1;
  std::string text;
  bool focused = false;
  fieldState(&changes, &text, &focused);
  EXPECT_TRUE(focused) << "the click focused the field";
  ASSERT_TRUE(editor->editor().bound);
  EXPECT_EQ(editor->editor().text, "Hi");
  ASSERT_TRUE(movie.step());
  EXPECT_FALSE(editor->editor().hidden) << "the keyboard came on the next pass";

  editor->textEditing("\xE3\x81\xAB");
  editor->textInput(" there");
  fieldState(&changes, &text, &focused);
  EXPECT_EQ(text, "Hi there");
  EXPECT_EQ(changes, 1);
  editor->textInput("");
  fieldState(&changes, &text, &focused);
  EXPECT_EQ(changes, 1) << "the same text again tells no change";

  editor->returnKey();
  ASSERT_TRUE(movie.step());
  fieldState(&changes, &text, &focused);
  EXPECT_FALSE(focused) << "Return drops the focus";
  ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
    for (const velmora::Atom keys : {downs, ups}) {
      ASSERT_EQ(velmora::atomToInt32(s.get(keys, "length")), 1);
      const velmora::Atom key =
          static_cast<velmora::ScriptObject*>(velmora::atomPtr(keys))->getUintProperty(0);
      EXPECT_EQ(velmora::atomToInt32(s.get(key, "charCode")), 13);
    }
  }));
  EXPECT_FALSE(editor->editor().bound);
  EXPECT_EQ(text, "Hi there");
  EXPECT_EQ(changes, 1);
}

// The write-back's textInput path, called as the editor would with the
// flag on: the event carries the editor's text before the field takes it;
// a listener that prevents it leaves the field's text as it was and tells
// no change; without a focused field the keyboard-focus object hears it.
TEST(TextPlay, TheWriteBacksTextInputEventCanKeepTheFieldsText) {
  struct Case {
    bool prevent;
    const char* text;
    int32_t changes;
  };
  for (const Case c : {Case{false, "Hi there", 1}, Case{true, "Hi", 0}}) {
    SCOPED_TRACE(c.prevent);
    player::test::ScriptHarness movie(&fx::kDescriptor, textMovie());
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    velmora::Atom heard = 0;
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
      s.set(field, "type", s.string("input"));
      s.set(field, "text", s.string("Hi"));
      heard = hearInArray(s, field, "change");
      s.call(s.document(), "listenForTextInput",
             {field, c.prevent ? velmora::kTrueAtom : velmora::kFalseAtom});
    }));
    ASSERT_TRUE(movie.tap(60, 30));
    host::ZVPlayer* player = movie.player.hostPlayer();
    ASSERT_TRUE(player->setTextAndDispatchEvents("Hi there", {8, 0}, true));
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
      EXPECT_EQ(s.text(s.get(s.document(), "textInputs")), "Hi there|");
      EXPECT_EQ(s.text(s.get(field, "text")), c.text);
      EXPECT_EQ(velmora::atomToInt32(s.get(heard, "length")), c.changes);
      // No focused field: the text goes to the focused object as an event only.
      s.set(s.get(s.document(), "stage"), "focus", s.document());
      s.call(s.document(), "listenForTextInput", {s.document(), velmora::kFalseAtom});
    }));
    ASSERT_TRUE(player->setTextAndDispatchEvents("more", {host::kNotFound, 0}, true));
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      EXPECT_EQ(s.text(s.get(s.document(), "textInputs")), "Hi there|more|");
    }));
  }
}

// Focus a script gives a field raises the keyboard as a click's does: an
// input field binds the native editor (the window's text input goes on
// with it) and the keyboard shows on the next pass; a dynamic field gets
// none; focus taken away ends the editing and the keyboard goes.
TEST(TextPlay, ScriptFocusOnAnInputFieldRaisesTheKeyboard) {
  for (const char* type : {"input", "dynamic"}) {
    SCOPED_TRACE(type);
    const bool input = std::string(type) == "input";
    player::test::ScriptHarness movie(&fx::kDescriptor, textMovie());
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    host::TextEditController* editor = movie.player.textEditController();
    ASSERT_NE(editor, nullptr);
    auto focusField = [&](bool on) {
      ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
        const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
        s.set(field, "type", s.string(type));
        s.set(s.get(s.document(), "stage"), "focus", on ? field : velmora::kNullObjectAtom);
      }));
    };
    focusField(true);
    EXPECT_EQ(editor->editor().bound, input);
    EXPECT_EQ(editor->editor().takesTextInput(), input);
    EXPECT_EQ(editor->isKeyboardActive(), input);
    ASSERT_TRUE(movie.step());
    EXPECT_EQ(!editor->editor().hidden, input) << "the keyboard shows on the next pass";
    focusField(false);
    EXPECT_FALSE(editor->editor().bound);
    EXPECT_TRUE(editor->editor().hidden) << "the keyboard goes with the focus";
    EXPECT_FALSE(editor->editor().takesTextInput());
  }
}

// A script's setSelection on the focused field reaches the editor bound to
// it: a multi-line editor takes the field's selection, a single-line one
// keeps its own.
TEST(TextPlay, TheNativeEditorFollowsTheScriptsSelection) {
  for (const bool multiline : {true, false}) {
    SCOPED_TRACE(multiline);
    player::test::ScriptHarness movie(&fx::kDescriptor, textMovie());
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
      s.set(field, "type", s.string("input"));
      s.set(field, "multiline", multiline ? velmora::kTrueAtom : velmora::kFalseAtom);
      s.set(field, "text", s.string("Hello"));
    }));
    host::TextEditController* editor = movie.player.textEditController();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(movie.tap(60, 30));
    ASSERT_TRUE(editor->editor().bound);
    const host::TextRange before = editor->editor().selection;
    ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
      const velmora::Atom field = s.call(s.document(), "getChildAt", {s.number(0)});
      s.call(field, "setSelection", {s.number(1), s.number(3)});
    }));
    const host::TextRange after = editor->editor().selection;
    if (multiline) {
      EXPECT_EQ(after.location, 1u);
      EXPECT_EQ(after.length, 2u);
    } else {
      EXPECT_EQ(after.location, before.location);
      EXPECT_EQ(after.length, before.length);
    }
  }
}

}  // namespace

namespace {

// A classic movie's input field, 100 x 20 pixels at (40, 30) on the stage,
// clicked: the native editor goes over it in the stage's points whatever
// the movie's version (a root of version 9 or less lowers the API version
// below 668, which changes only how the player maps the field to the
// stage), so the window's text-input rectangle and the keyboard's shift
// follow the field itself.
TEST(TextPlay, TheNativeEditorCoversAClassicFieldOfEveryVersion) {
  for (const int32_t version : {6, 9, 10}) {
    SCOPED_TRACE(version);
    mw::Movie m(uint8_t(version), {0, kWidth * 20, 0, kHeight * 20}, 12.0);
    const uint16_t id = m.takeId();
    mw::EditTextDef def;
    def.bounds = {0, 100 * 20, 0, 20 * 20};
    def.text = "abc";
    def.flags = 0x0800;  // a border, editable
    m.add(mw::defineEditText(id, def));
    m.frame().place(1, id).at(40 * 20, 30 * 20);
    m.showFrame();
    m.showFrame();
    player::test::HeadlessPlayer played;
    std::string error;
    ASSERT_TRUE(played.load(m.fws(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    int32_t apiVersion = 0;
    played.usePlayer(
        [&](CorePlayer& player) { apiVersion = player.displayProperties().apiVersionSetting(); });
    EXPECT_EQ(apiVersion < 668, version <= 9);
    played.mouseInput(player::MouseEventKind::kPress, 60 * 20, 40 * 20);
    played.mouseInput(player::MouseEventKind::kRelease, 60 * 20, 40 * 20);
    ASSERT_TRUE(played.playFrame());
    host::TextEditController* editor = played.textEditController();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->editor().bound) << "the click focused the field";
    // A single-line editor starts 2 points in and 1 down from the field.
    const host::ViewRect frame = editor->editor().frame.frame;
    EXPECT_NEAR(frame.x, 42, 1);
    EXPECT_NEAR(frame.y, 31, 1);
    EXPECT_NEAR(frame.width, 98, 1);
    EXPECT_NEAR(frame.height, 19, 1);
  }
}

}  // namespace
