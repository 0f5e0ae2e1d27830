// The rotation test over real group and text elements of the player block
// held in Vector.<ContentElement> objects, with the elements' vectors and
// rotation codes read through a double: nothing rotated, a rotated text
// element three groups down, a rotated group over rotate0 children (its own
// code does not count), an empty nested group, holes of the empty atom, a
// group that holds itself through another, and the nesting limit.
#include "binding/text/GroupElementRotation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/text/TextRotationChain.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

class GroupElementRotationTest : public test::EventTest, public ContentElementReader {
 protected:
  VectorBaseObject* groupElements(ScriptObject* group) override {
    const auto found = vectors.find(group);
    return found == vectors.end() ? nullptr : found->second;
  }
  int32_t textRotationCode(ScriptObject* element) override {
    const auto found = codes.find(element);
    return found == codes.end() ? kRotate0 : found->second;
  }

  ScriptObject* element(uint32_t classId, int32_t code) {
    ClassClosure* cls = top->getClassById(classId);
    ScriptObject* made = pin(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    codes[made] = code;
    return made;
  }
  ObjectVectorObject* list(std::initializer_list<ScriptObject*> elements) {
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    ObjectVectorObject* made =
        pin(vectorClass->newVector(top->getClassById(p::cls::ContentElement), uint32_t(elements.size())));
    uint32_t i = 0;
    for (ScriptObject* e : elements) made->storeElement(i++, e ? e->asAtom() : 0);
    return made;
  }
  ScriptObject* text(int32_t code = kRotate0) { return element(p::cls::TextElement, code); }
  // A group element (whose own code is given) holding the elements.
  ScriptObject* group(std::initializer_list<ScriptObject*> elements, int32_t code = kRotate0) {
    ScriptObject* made = element(p::cls::GroupElement, code);
    vectors[made] = list(elements);
    return made;
  }

  std::map<ScriptObject*, VectorBaseObject*> vectors;
  std::map<ScriptObject*, int32_t> codes;
};

TEST_F(GroupElementRotationTest, TreesOfElements) {
  run([&] {
    ScriptObject* owner = group({});
    struct Case {
      const char* name;
      VectorBaseObject* elements;
      bool rotated;
    };
    const Case cases[] = {
        {"null vector", nullptr, false},
        {"empty vector", list({}), false},
        {"rotate0 texts", list({text(), text(), text()}), false},
        {"a rotated text", list({text(), text(kRotate90)}), true},
        {"rotated three groups down", list({text(), group({group({group({text(), text(kRotate270)})})})}),
         true},
        {"a rotated group over rotate0 children", list({group({text(), text()}, kRotate180)}), false},
        {"an empty nested group", list({group({}), text()}), false},
        {"holes of the empty atom", list({nullptr, text(), nullptr}), false},
    };
    for (const Case& c : cases) {
      gc->collect(true);
      EXPECT_EQ(containsRotatedElement(owner, c.elements, *this), c.rotated) << c.name;
    }
  });
}

TEST_F(GroupElementRotationTest, CyclesAndDeepNestingCountAsRotated) {
  run([&] {
    // a holds b, b holds a: the test ends and refuses.
    ScriptObject* a = group({text()});
    ScriptObject* b = group({a});
    vectors[a] = list({text(), b});
    EXPECT_TRUE(containsRotatedElement(a, vectors[a], *this)) << "a group holding itself through another";
    EXPECT_TRUE(containsRotatedElement(a, list({a}), *this)) << "a list holding the group it is for";
    // The same plain group twice side by side is no cycle.
    ScriptObject* shared = group({text()});
    EXPECT_FALSE(containsRotatedElement(a, list({shared, shared}), *this));

    // kMaxGroupNesting groups below the owner pass; one more is refused.
    ScriptObject* chain = group({text()});
    for (int32_t depth = 1; depth < kMaxGroupNesting; ++depth) chain = group({chain});
    ScriptObject* owner = group({});
    EXPECT_FALSE(containsRotatedElement(owner, list({chain}), *this)) << kMaxGroupNesting << " nested";
    EXPECT_TRUE(containsRotatedElement(owner, list({group({chain})}), *this)) << kMaxGroupNesting + 1;
  });
}

}  // namespace
}  // namespace velmora
