// Font through its bound natives over a movie the movie writer made with a
// DefineFont2 font with layout, a DefineFont3 font without, and DefineFont4
// fonts with and without font data: the fonts a movie lists, the classes
// registered beside them (one entry per name and style), the glyph test
// over the code table, and the getters of a class bound to a font.
#include "binding/text/FontClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/core/SymbolClassTable.h"
#include "binding/display/tests/WrittenMovieFixture.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/TextFieldClasses.h"
#include "binding/text/TextFontSeams.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "tools/moviewriter/FontTags.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// The host's device fonts as a list of families, and the layout core's
// services of a slot when the test gives one.
struct ListedDeviceFonts final : TextFontSeams {
  struct Quiet final : cts::LayoutErrorRaiser {
    // Layout errors are swallowed, so a failed lookup shows up as a plain answer instead of an
    // error thrown into the test.
    void raiseError(int32_t) override {}
  };
  std::vector<std::string> deviceFontNames() override { return names; }
  cts::CoreServicesSlot* coreServicesSlot() override { return slot; }
  // Without a slot the answer is null, which is how a test plays a host that has no layout core.
  cts::CoreServices* coreServices() override { return slot ? cts::CoreServices::get(*slot, quiet) : nullptr; }
  std::vector<std::string> names;
  // Not owned. A test that sets it clears it again before its slot goes out of scope.
  cts::CoreServicesSlot* slot = nullptr;
  Quiet quiet;
};

class FontTest : public test::WrittenMovieTest {
 protected:
  // Four fonts are written, and the tests lean on the differences: 1 has layout, 2 has none, 3 is
  // flagged as having font data and 4 is not. Changing one changes the expected lists below.
  void SetUp() override {
    WrittenMovieTest::SetUp();
    moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
    made.add(moviewriter::defineFont2(1, player::test::cellFont("ACE"), 2));
    moviewriter::FontDef plain = player::test::cellFont("xy");
    plain.name = "Plain";
    plain.layout = false;
    // The same writer function makes both tags; its last argument selects DefineFont2 or
    // DefineFont3.
    made.add(moviewriter::defineFont2(2, plain, 3));
    const uint8_t data[] = {0, 1, 0, 0};
    // The flags say that font data is present and that the style is bold, which is why the font is
    // listed as "Compact bold embeddedCFF".
    made.add(moviewriter::defineFont4(3, 0x04 | 0x01, "Compact", data));
    // The same bytes are handed over, but without the flag for font data, and the expected lists
    // leave this font out.
    made.add(moviewriter::defineFont4(4, 0x00, "Outlineless", data));
    made.showFrame();
    load(made.fws());
  }
  FontClass* fontClass() { return static_cast<FontClass*>(top->getClassById(p::cls::Font)); }
  // Binds the Font class itself to a character of the movie, so a Font constructed afterwards
  // takes that character's name, style and code table. A later call in the same test reuses the
  // table.
  void bindFontClassTo(uint16_t id) {
    SymbolClassTable* table = top->symbolClassTable(movie.get());
    if (!table) {
      // The movie is added first and its table created second; both steps are skipped when a table
      // exists.
      top->addMovie(movie.get());
      table = top->newSymbolClassTable(movie.get());
    }
    table->bind(movie->findCharacter(id), fontClass());
  }
  // What this returns depends on the binding at the time of the call: before bindFontClassTo the
  // new Font belongs to no character.
  FontObject* font() { return pin(static_cast<FontObject*>(top->constructWithSignature(fontClass()))); }
  // "name style type" of each listed font.
  std::vector<std::string> listed(bool deviceFonts) {
    // Each entry is read through its public getters, not its native fields, so the lists test the
    // getters too. The movie's first font gives "Cells regular embedded".
    ArrayObject* fonts = fontClass()->enumerateFonts(deviceFonts);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < fonts->getLength(); ++i) {
      const Atom f = fonts->getUintProperty(i);
      out.push_back(show(get(atomObject(f), "fontName")) + " " + show(get(atomObject(f), "fontStyle")) + " " +
                    show(get(atomObject(f), "fontType")));
    }
    return out;
  }
  // Strips the tag without looking at it, so the atom must hold an object.
  ScriptObject* atomObject(Atom value) { return static_cast<ScriptObject*>(atomPtr(value)); }
  Atom number(double value) { return core->doubleToAtom(value); }
  Atom string(const char* value) { return str(value)->asAtom(); }
  std::string show(Atom value) {
    // Null is written out as a word, so a getter that returns null can be told from one that
    // returns an empty string.
    if (atomIsNull(value)) return "null";
    return test::text(atomToString(core, value));
  }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
  // Folds the outcome into one string: "true", "false" or the error's text. The null atom is
  // passed on as a null pointer, so that the native sees a real null instead of a converted
  // string.
  std::string hasGlyphs(FontObject* f, Atom text) {
    std::string answer;
    const std::string failure = error([&] {
      answer = f->hasGlyphs(text == kNullStringAtom ? nullptr : atomToString(core, text)) ? "true" : "false";
    });
    return failure.empty() ? answer : failure;
  }
};

TEST_F(FontTest, MovieFontsThenRegisteredOnesOncePerNameAndStyle) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    // Two of the four fonts remain, in the order of their characters.
    const std::vector<std::string> movieFonts = {"Cells regular embedded", "Compact bold embeddedCFF"};
    EXPECT_EQ(listed(false), movieFonts) << "no font without layout or font data";
    EXPECT_EQ(listed(true), movieFonts) << "no device fonts are listed";

    EXPECT_EQ(error([&] { fontClass()->registerFont(nullptr); }), "TypeError 2007: 2007:font||");
    // A class that is not a font gets 1508, while null gets 2007.
    EXPECT_EQ(error([&] { fontClass()->registerFont(top->getClassById(p::cls::Sprite)); }),
              "ArgumentError 1508: 1508:font||");
    bindFontClassTo(1);
    // Registering the same font again is accepted without an error and adds no second entry.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(error([&] { fontClass()->registerFont(fontClass()); }), "");
    std::vector<std::string> all = movieFonts;
    // The registered font is listed although the movie's own font has the same name and style:
    // duplicates are dropped among registered fonts, not between the two groups. Two movie fonts
    // and one registered make three.
    all.push_back("Cells regular embedded");
    EXPECT_EQ(listed(false), all);
  });
}

// The movie reader's font lookup finds a registered font by its key in the
// list of its kind, and nothing before it is registered.
TEST_F(FontTest, RegisteredFontsAreFoundByKeyInTheirKindsList) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    // The movie already contains this font, but the lookup covers registered fonts alone.
    EXPECT_EQ(fontClass()->registeredFont("Cells regular", false), nullptr);
    bindFontClassTo(1);
    EXPECT_EQ(error([&] { fontClass()->registerFont(fontClass()); }), "");
    // The key is the name, a space and the style, and the result is the movie's own character, not
    // a copy.
    EXPECT_EQ(fontClass()->registeredFont("Cells regular", false), movie->findCharacter(1));
    EXPECT_EQ(fontClass()->registeredFont("Cells regular", true), nullptr) << "not an embeddedCFF font";
    // The style is part of the key, so another style of a registered name is not found.
    EXPECT_EQ(fontClass()->registeredFont("Cells bold", false), nullptr);
    EXPECT_EQ(fontClass()->registeredFont(nullptr, false), nullptr);
  });
}

TEST_F(FontTest, DeviceFontsFollowTheOthersOnePerFamilyUnlessRestricted) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  ListedDeviceFonts device;
  device.names = {"Zeta Sans", "DejaVu Sans", "Liberation Serif"};
  operations.textFontsForTests = &device;
  run([&] {
    bindFontClassTo(1);
    EXPECT_EQ(error([&] { fontClass()->registerFont(fontClass()); }), "");
    const std::vector<std::string> others = {"Cells regular embedded", "Compact bold embeddedCFF",
                                             "Cells regular embedded"};
    EXPECT_EQ(listed(false), others) << "device fonts only when asked";
    std::vector<std::string> all = others;
    // Each family contributes a single entry, with the style regular.
    for (const char* name : {"Zeta Sans", "DejaVu Sans", "Liberation Serif"})
      all.push_back(std::string(name) + " regular device");
    EXPECT_EQ(listed(true), all) << "in the host's order, after the registered fonts";

    ArrayObject* fonts = fontClass()->enumerateFonts(true);
    // Device fonts come last, so the final entry is certain to be one of them.
    auto* last = static_cast<FontObject*>(atomObject(fonts->getUintProperty(fonts->getLength() - 1)));
    EXPECT_EQ(last->fontKey(), nullptr) << "a device font is listed under no key";

    // Movie and registered fonts stay listed under the restriction; the device fonts alone drop
    // out.
    globals.restrictions.deviceFontEnumeration = true;
    EXPECT_EQ(listed(true), others) << "the platform's restriction holds for movie code";
    globals.restrictions.deviceFontEnumeration = false;
  });
  // The fixture's pointer is cleared while the local it points to still exists.
  operations.textFontsForTests = nullptr;
}

TEST_F(FontTest, GlyphsOfTheCodeTable) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    // Made before the class is bound, so this Font has no character behind it and can be filled in
    // as a device font.
    FontObject* device = font();
    device->fillDeviceFont(str("DejaVu Sans"));
    EXPECT_EQ(show(get(device, "fontType")), "device");
    EXPECT_EQ(hasGlyphs(device, string("A")), "false") << "a device font has no code table";

    bindFontClassTo(1);
    FontObject* cells = font();
    // The font holds A, C and E. Every character must be present, so "AB" fails on B and the empty
    // text passes. U+0141 has the low byte 0x41, the code of A, so a lookup cut to eight bits
    // would wrongly accept it. Case is not folded.
    const struct {
      const char16_t* text;
      const char* answer;
    } cases[] = {{u"", "true"},    {u"A", "true"},       {u"ACE", "true"}, {u"E", "true"},
                 {u"AB", "false"}, {u"\u0141", "false"}, {u"a", "false"}};
    for (const auto& c : cases)
      EXPECT_EQ(hasGlyphs(cells, core->newStringFromUtf16(c.text)->asAtom()), c.answer)
          << std::u16string(c.text).size();
    // Null is an error, unlike the empty text.
    EXPECT_EQ(hasGlyphs(cells, kNullStringAtom), "TypeError 2007: 2007:string||");
    EXPECT_EQ(show(get(cells, "fontName")), "Cells");
    EXPECT_EQ(show(get(cells, "fontStyle")), "regular");
  });
}

TEST_F(FontTest, CompatibilityChecksItsWordsAfterTheName) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    auto* descriptions = static_cast<FontDescriptionClass*>(top->getClassById(p::cls::FontDescription));
    // A null word reaches the native as a null String, so missing words can be tested beside wrong
    // ones.
    auto compatible = [&](String* name, const char* weight, const char* posture) {
      std::string answer;
      const std::string failure = error([&] {
        answer = descriptions->isFontCompatible(name, weight ? str(weight) : nullptr,
                                                posture ? str(posture) : nullptr)
                     ? "true"
                     : "false";
      });
      return failure.empty() ? answer : failure;
    };
    EXPECT_EQ(compatible(nullptr, "heavy", nullptr), "false") << "a null name answers before the words";
    // With a name given, the words are checked before any font is looked up.
    EXPECT_EQ(compatible(str("Compact"), "heavy", "normal"), "ArgumentError 2008: 2008:fontWeight||");
    EXPECT_EQ(compatible(str("Compact"), "bold", nullptr), "TypeError 2007: 2007:fontPosture||");
    EXPECT_EQ(compatible(str("Compact"), "bold", "oblique"), "ArgumentError 2008: 2008:fontPosture||");
    // The movie's compact fonts have no font engine here, so no face opens.
    EXPECT_EQ(compatible(str("Compact"), "bold", "normal"), "false");
    // An unknown name is an ordinary false, not an error.
    EXPECT_EQ(compatible(str("Missing"), "normal", "normal"), "false");
  });
}

// A text field's test finds classic fonts of the running movie by the
// exact style alone: no other style stands in, and a compact font is none.
TEST_F(FontTest, TextFieldCompatibilityTakesClassicFontsOfTheExactStyle) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    auto* fields = static_cast<TextFieldClass*>(top->getClassById(p::cls::TextField));
    // A null style counts as regular: "Cells" is found with null, while "Compact", whose style is
    // bold, is found neither by null nor by its own style.
    const struct {
      const char* name;
      const char* style;
      bool answer;
    } cases[] = {{"Cells", nullptr, true},   {"Cells", "regular", true}, {"Cells", "bold", false},
                 {"Cells", "italic", false}, {"Compact", "bold", false}, {"Compact", nullptr, false},
                 {"Missing", nullptr, false}};
    for (const auto& c : cases)
      EXPECT_EQ(fields->isFontCompatible(str(c.name), c.style ? str(c.style) : nullptr) != 0, c.answer)
          << c.name << " " << (c.style ? c.style : "null");
    // A null name answers false without throwing.
    EXPECT_FALSE(fields->isFontCompatible(nullptr, nullptr));
  });
}

TEST_F(FontTest, AClassBoundToAFontWithoutLayoutReadsNull) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  run([&] {
    bindFontClassTo(2);
    FontObject* plain = font();
    for (const char* property : {"fontName", "fontStyle", "fontType"})
      EXPECT_EQ(show(get(plain, property)), "null") << property;
    // Registering a class bound to such a font raises no error.
    EXPECT_EQ(error([&] { fontClass()->registerFont(fontClass()); }), "");
  });
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Only the name finds a device font, and only one with outlines; the
// weight and posture are checked for their words and nulls, in the order
// of the parameters, and change nothing.
TEST_F(FontTest, DeviceCompatibilityLooksUpTheNameAlone) {
  test::RunningCode code(core, movie.get(), ownContext, domainEnv);
  cts::test::FakeDevicePlatform platform;
  platform.install(u"Outlined Sans", cts::test::outlineFont());
  // This font can be found by name but has no outlines, so it separates a lookup that checks for
  // them from one that does not.
  platform.install(u"Bare", cts::test::withTables({{"head", std::vector<uint8_t>(54, 0)}}));
  ListedDeviceFonts device;
  auto* descriptions = static_cast<FontDescriptionClass*>(top->getClassById(p::cls::FontDescription));
  auto compatible = [&](const char* name, const char* weight, const char* posture) {
    std::string answer;
    const std::string failure = error([&] {
      answer =
          descriptions->isDeviceFontCompatible(name ? str(name) : nullptr, weight ? str(weight) : nullptr,
                                               posture ? str(posture) : nullptr)
              ? "true"
              : "false";
    });
    return failure.empty() ? answer : failure;
  };
  run([&] {
    // Two stages of a host that cannot answer: first no seams at all, then seams without a slot.
    // Both give false instead of an error.
    EXPECT_EQ(compatible("Outlined Sans", "normal", "normal"), "false") << "a host without device fonts";
    operations.textFontsForTests = &device;
    EXPECT_EQ(compatible("Outlined Sans", "normal", "normal"), "false") << "a host without a layout core";
  });
  {
    // The slot lives in an inner block, so it is destroyed before the platform and the seams that
    // refer to it.
    cts::CoreServicesSlot slot(heap, platform);
    device.slot = &slot;
    run([&] {
      // All three nulls are refused before any word is looked at: "heavy" with a null posture
      // reports the posture's 2007, not the weight's 2008. Among the nulls, and then among the
      // words, the first parameter at fault is named. Unlike isFontCompatible, a null name throws
      // here. Names match exactly, so "Outlined sans" is not found.
      const struct {
        const char* name;
        const char* weight;
        const char* posture;
        const char* answer;
      } cases[] = {
          {"Outlined Sans", "normal", "normal", "true"},
          {"Outlined Sans", "bold", "italic", "true"},
          {"Outlined sans", "normal", "normal", "false"},
          {"Bare", "normal", "normal", "false"},
          {"Missing", "bold", "normal", "false"},
          {"", "normal", "normal", "false"},
          {nullptr, nullptr, nullptr, "TypeError 2007: 2007:fontName||"},
          {"Outlined Sans", nullptr, "oblique", "TypeError 2007: 2007:fontWeight||"},
          {"Outlined Sans", "heavy", nullptr, "TypeError 2007: 2007:fontPosture||"},
          {"Outlined Sans", "heavy", "normal", "ArgumentError 2008: 2008:fontWeight||"},
          {"Outlined Sans", "bold", "oblique", "ArgumentError 2008: 2008:fontPosture||"},
          {"Outlined Sans", "bold", "ITALIC", "ArgumentError 2008: 2008:fontPosture||"},
      };
      for (const auto& c : cases)
        EXPECT_EQ(compatible(c.name, c.weight, c.posture), c.answer)
            << (c.name ? c.name : "null") << " " << (c.weight ? c.weight : "null") << " "
            << (c.posture ? c.posture : "null");
    });
    // Checked while the slot is still alive, so the sources were released by the calls themselves
    // and not by the slot's destruction.
    EXPECT_EQ(platform.live, 0) << "every source it made is destroyed";
    // The seams outlive the slot, so their pointer is cleared before the block ends.
    device.slot = nullptr;
  }
  operations.textFontsForTests = nullptr;
}

}  // namespace
}  // namespace velmora
