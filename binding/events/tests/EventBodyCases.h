// What the tests of the event classes' compiled members share: events
// made by construct-with-signature, fields read by name as text, clones,
// the fixture block's classes, and the check of a native builder's letters
// against the constructor's parameter order.
#pragma once

#include <string>
#include <vector>

#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "library/player/playerAbc/events/DeviceEvents.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/NativeWindowEvents.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/SQLEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/events/tests/InputEventFixtureBlock.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

// A native builder's class and letters, with the property each position
// initialises (null: not read back).
struct BuilderRow {
  uint32_t classId;
  const char* letters;
  std::vector<const char*> properties;
};

class EventBodyCasesTest : public EventTest {
 protected:
  template <class... A>
  ScriptObject* make(uint32_t classId, A... args) {
    return pin(top->constructWithSignature(top->getClassById(classId), args...));
  }
  std::string textOf(Atom value) { return text(atomToString(core, value)); }
  std::string shown(ScriptObject* object) {
    return textOf(top->callMethodWithSignature(object->asAtom(), "toString"));
  }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
  void set(ScriptObject* object, const char* name, Atom value) {
    top->setPublicProperty(object->asAtom(), name, value);
  }
  ScriptObject* cloneOf(ScriptObject* event) {
    return pin(static_cast<ScriptObject*>(atomPtr(top->callMethodWithSignature(event->asAtom(), "clone"))));
  }
  Traits* instanceTraits(uint32_t classId) { return top->getClassById(classId)->instanceVTable()->traits; }
  // Each field named, as text, in order.
  std::string fields(ScriptObject* event, const std::vector<const char*>& names) {
    std::string out;
    for (const char* name : names)
      out += std::string(out.empty() ? "" : " ") + name + "=" + textOf(get(event, name));
    return out;
  }
  ClassClosure* fixture(const char* local) { return m_fixtures.classNamed(core, top, domainEnv, local); }
  ScriptObject* imeClient() { return pin(top->constructWithSignature(fixture("FakeImeClient"))); }

  // Constructs the row's class from its letters, a value of its own per
  // position (Strings "v<position>", Numbers position + 0.25, integers
  // 10 * position + 1, objects null) and only the Boolean at trueAt true;
  // each position's property must read back what it was given.
  void checkBuilder(const BuilderRow& row, int32_t trueAt) {
    const std::string letters = row.letters;
    // On the stack, where the collector sees the Strings it holds.
    SignatureArgument args[24];
    size_t count = 0;
    std::vector<std::string> expected;
    std::vector<std::string> texts;
    texts.reserve(letters.size());
    for (size_t k = 0; k < letters.size(); ++k) {
      const std::string name = "v" + std::to_string(k);
      switch (letters[k]) {
        case 'S':
          args[count++] = SignatureArgument(core->newStringFromLatin1(name));
          expected.push_back(name);
          break;
        case 's':
          texts.push_back(name);
          args[count++] = SignatureArgument(texts.back().c_str());
          expected.push_back(name);
          break;
        case 'a':
          args[count++] = AtomArgument{core->newStringFromLatin1(name)->asAtom()};
          expected.push_back(name);
          break;
        case 'b':
          args[count++] = SignatureArgument(int32_t(k) == trueAt);
          expected.push_back(int32_t(k) == trueAt ? "true" : "false");
          break;
        case 'n':
          args[count++] = SignatureArgument(double(k) + 0.25);
          expected.push_back(std::to_string(k) + (intProperty(row, k) ? "" : ".25"));
          break;
        case 'i':
          args[count++] = SignatureArgument(int32_t(10 * k + 1));
          expected.push_back(std::to_string(10 * k + 1));
          break;
        case 'o':
          args[count++] = SignatureArgument(static_cast<ScriptObject*>(nullptr));
          expected.push_back("null");
          break;
        default:
          FAIL() << "letter " << letters[k];
      }
    }
    ScriptObject* made =
        pin(top->constructWithSignatureList(top->getClassById(row.classId), row.letters, {args, count}));
    ASSERT_NE(made, nullptr) << row.letters;
    EXPECT_EQ(made->traits(), instanceTraits(row.classId)) << row.letters;
    for (size_t k = 0; k < row.properties.size(); ++k)
      EXPECT_EQ(textOf(get(made, propertyName(row, k).c_str())), expected[k])
          << row.letters << " position " << k + 1 << " (" << row.properties[k] << "), true at " << trueAt + 1;
  }
  // A property written "name:int" is an int that a Number argument
  // reaches truncated.
  static bool intProperty(const BuilderRow& row, size_t k) {
    return k < row.properties.size() && std::string(row.properties[k]).ends_with(":int");
  }
  static std::string propertyName(const BuilderRow& row, size_t k) {
    const std::string name = row.properties[k];
    return name.substr(0, name.find(':'));
  }
  // Every row with all Booleans false, then with each one alone true, so
  // that two swapped flags show.
  void checkBuilders(const std::vector<BuilderRow>& rows) {
    for (const BuilderRow& row : rows) {
      checkBuilder(row, -1);
      for (int32_t k = 0; row.letters[k]; ++k)
        if (row.letters[k] == 'b') checkBuilder(row, k);
    }
  }

  void TearDown() override {
    inCore([&] { m_fixtures.release(); });
    EventTest::TearDown();
  }

 private:
  InputEventFixtureBlock m_fixtures;
};

}  // namespace velmora::test
