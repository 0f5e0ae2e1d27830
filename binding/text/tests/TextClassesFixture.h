// The text classes' tests' world: the display classes' player core with
// the classic layer's names as the text formats' services, and text
// fields whose engines run on the recording platform device of the
// text-field tests, their script events going through the engine-client
// operations of the text classes.
#pragma once

#include <memory>

#include "classic/values/ClassicPlayerNames.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/text/TextFieldClasses.h"
#include "binding/text/TextFormatClasses.h"
#include "binding/text/TextScriptSeams.h"
#include "textfields/tests/TextFieldFakes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::test {

// The platform half of the engine-client interface, recorded by the fakes.
class ScriptFieldHost final : public TextFieldScriptEvents {
 public:
  class Raster final : public render::RasterPlayer {
   public:
    bool isVersion8OrLater() const override { return true; }
    int32_t effectiveMovieVersion() const override { return 10; }
    void requestQuit() override {}
    gc::FixedAlloc* edgeAllocator() override {
      return &gc::heapInstance()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
    }
    render::DensityGlyphRenderer* glyphRenderer() override { return nullptr; }
  };

  std::unique_ptr<text::EDevice> makeDevice() override { return std::make_unique<text::test::ZVEDevice>(); }
  std::unique_ptr<text::ECharFormat> makeCharFormat() override {
    return std::make_unique<text::test::ZVECharFormat>();
  }
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  player::ScriptThread* fieldTimeline(player::SObject*) override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) override { return nullptr; }
  void requestQuit() override {}
  bool resolveVariablePath(player::SObject*, const char*, player::PlumoString*) override { return false; }
  void addBoundField(const char*, text::RichEdit*) override {}
  void removeBoundField(text::RichEdit*) override {}
  // The fields' images (none unless a test gives a host), on the script
  // layer when the test says so.
  bool isScriptLayer(player::SObject*) override { return scriptLayer; }
  text::RichEditImageHost* imageHost() override { return images; }

  Raster raster;
  bool scriptLayer = false;
  text::RichEditImageHost* images = nullptr;
};

// The classic names of the test, and a real movie for the renderer's
// player-wide settings (the player's own movies are fakes here).
struct ClassicTextSeams final : TextScriptSeams {
  classic::ClassicPlayerServices* classicServices(PlayerAvmCore&) override { return names; }
  player::ScriptPlayer* playerWideMovie(PlayerAvmCore&) override { return &movie; }
  classic::ClassicPlayerServices* names = nullptr;
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

class TextClassesTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    inCore([&] { names = std::make_unique<classic::ClassicPlayerNames>(gc); });
    textSeams.names = names.get();
    operations.textSeamsForTests = &textSeams;
    host.makeEditor = [this](player::SObject* object) { return text::RichEdit::create(object, &fieldHost); };
  }
  // The names go while the collector lives (their empty string is a
  // root); the formats still holding it keep it traced.
  void TearDown() override {
    operations.textSeamsForTests = nullptr;
    inCore([&] { names.reset(); });
    DisplayTest::TearDown();
  }

  // A script-made field (its own node and engine), pinned.
  TextFieldObject* field() {
    auto code = runAs(ownContext);
    ClassClosure* cls = top->getClassById(p::cls::TextField);
    VTable* ivtable = cls->instanceVTable();
    return pin(ScriptObject::createSized<TextFieldObject>(ivtable, ivtable, cls->prototypePtr()));
  }
  TextFormatObject* format() { return pin(TextFormatObject::create(top)); }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
  void set(ScriptObject* object, const char* name, Atom value) {
    top->setPublicProperty(object->asAtom(), name, value);
  }
  Atom number(double value) { return core->doubleToAtom(value); }
  Atom string(const char* value) { return str(value)->asAtom(); }
  // The value as the test reads it: "null", "true", numbers and strings
  // by their text.
  std::string show(Atom value) {
    if (atomIsNull(value)) return "null";
    if (value == kUndefinedAtom) return "undefined";
    return text(atomToString(core, value));
  }

  std::unique_ptr<classic::ClassicPlayerNames> names;
  ClassicTextSeams textSeams;
  ScriptFieldHost fieldHost;
};

}  // namespace velmora::test
