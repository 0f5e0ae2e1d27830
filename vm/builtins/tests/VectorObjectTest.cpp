// The typed vectors on a test top level: the range, fixed-length and name
// rules of every element kind as one table, the element conversions, the
// empty values that pop, shrinking and splicing leave behind, the splice
// step's three sources, conversions that throw part-way through an
// insertion and lengths whose storage cannot be had (the vector must stay
// as it was).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "vm/builtins/VectorObject.h"
#include "vm/builtins/tests/ArrayNativesFixture.h"

namespace velmora::test {
namespace {

enum class Kind { kInt, kUInt, kDouble, kObject };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::kInt:
      return "int";
    case Kind::kUInt:
      return "uint";
    case Kind::kDouble:
      return "double";
    case Kind::kObject:
      return "object";
  }
  return "?";
}

// VectorKindTest runs a test for each kind.
class VectorTest : public ArrayNativesTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    ArrayNativesTest::SetUp();
    vtables[0] = vectorVTable("Vector$int", kBuiltinVectorInt, sizeof(IntVectorObject));
    vtables[1] = vectorVTable("Vector$uint", kBuiltinVectorUint, sizeof(UIntVectorObject));
    vtables[2] = vectorVTable("Vector$double", kBuiltinVectorDouble, sizeof(DoubleVectorObject));
    vtables[3] = vectorVTable("Vector$object", kBuiltinVectorObject, sizeof(ObjectVectorObject));
  }
  VTable* vectorVTable(const char* name, uint8_t code, uint32_t size) {
    return hold(link(type(name, code, objectT, size), objectClass->instanceVTable()));
  }

  // An empty vector of the kind; an object vector of element class
  // elementType (null: `*`).
  VectorBaseObject* make(Kind kind, ScriptObject* elementType = nullptr) {
    VTable* vt = vtables[int(kind)];
    ScriptObject* proto = objectClass->prototypePtr();
    switch (kind) {
      case Kind::kInt:
        return root(ScriptObject::createSized<IntVectorObject>(vt, vt, proto));
      case Kind::kUInt:
        return root(ScriptObject::createSized<UIntVectorObject>(vt, vt, proto));
      case Kind::kDouble:
        return root(ScriptObject::createSized<DoubleVectorObject>(vt, vt, proto));
      case Kind::kObject:
        break;
    }
    return root(ScriptObject::createSized<ObjectVectorObject>(vt, vt, proto, elementType));
  }
  VectorBaseObject* make(Kind kind, std::initializer_list<int32_t> elements) {
    VectorBaseObject* v = make(kind);
    for (int32_t e : elements) v->setUintProperty(v->getLength(), makeIntAtom(e));
    return v;
  }
  std::string contents(ScriptObject* v) {
    auto* vector = static_cast<VectorBaseObject*>(v);
    std::string out = "len=" + std::to_string(vector->getLength());
    for (uint32_t i = 0; i < vector->getLength(); ++i) out += (i ? "," : " ") + show(v->getUintProperty(i));
    return out;
  }
  // The natives of the kind that differ in their C++ result type.
  Atom pop(VectorBaseObject* v) {
    if (auto* i = dynamic_cast<IntVectorObject*>(v)) return core->intToAtom(i->pop());
    if (auto* u = dynamic_cast<UIntVectorObject*>(v)) return core->uintToAtom(u->pop());
    if (auto* d = dynamic_cast<DoubleVectorObject*>(v)) return core->doubleToAtom(d->pop());
    return static_cast<ObjectVectorObject*>(v)->pop();
  }
  template <class F>
  static auto onKind(VectorBaseObject* v, F f) {
    if (auto* i = dynamic_cast<IntVectorObject*>(v)) return f(i);
    if (auto* u = dynamic_cast<UIntVectorObject*>(v)) return f(u);
    if (auto* d = dynamic_cast<DoubleVectorObject*>(v)) return f(d);
    return f(static_cast<ObjectVectorObject*>(v));
  }
  // A plain object whose valueOf throws RangeError 2 (a marker id).
  ScriptObject* throwingValue() {
    ScriptObject* o = plainObject();
    ScriptObject* f = callback([](int32_t, Atom*) -> Atom {
      throw Raised{ErrorClass::kRangeError, 2, "", ""};
    });
    o->setAtomProperty(str("valueOf"), f->asAtom());
    return o;
  }

  VTable* vtables[4] = {};
};

using VectorKindTest = VectorTest;

// ---------------------------------------------------------------- the edge table

struct EdgeCase {
  const char* name;
  std::function<Atom(VectorBaseObject*)> op;
  int32_t id;        // 0: no error
  const char* arg1;  // the first message argument, or the result shown
  const char* arg2;
  const char* after;  // the vector afterwards
};

TEST_P(VectorKindTest, EdgeTable) {
  const bool objectKind = GetParam() == Kind::kObject;
  auto set = [](uint32_t i, int32_t v) {
    return [=](VectorBaseObject* o) {
      o->setUintProperty(i, makeIntAtom(v));
      return kUndefinedAtom;
    };
  };
  auto get = [](uint32_t i) { return [=](VectorBaseObject* o) { return o->getUintProperty(i); }; };
  auto getName = [this](const char* n) {
    return [=, this](VectorBaseObject* o) { return o->getAtomProperty(str(n)); };
  };
  auto setName = [this](const char* n) {
    return [=, this](VectorBaseObject* o) {
      o->setAtomProperty(str(n), makeIntAtom(7));
      return kUndefinedAtom;
    };
  };
  auto fixed = [](std::function<Atom(VectorBaseObject*)> op) {
    return [=](VectorBaseObject* o) {
      o->setFixed(1);
      return op(o);
    };
  };
  auto setLength = [](uint32_t n) {
    return [=](VectorBaseObject* o) {
      onKind(o, [n](auto* v) {
        v->setLength(n);
        return 0;
      });
      return kUndefinedAtom;
    };
  };
  auto push = [](VectorBaseObject* o) {
    return makeIntAtom(int32_t(onKind(o, [](auto* v) { return v->push(nullptr, 0); })));
  };
  auto unshiftOne = [](VectorBaseObject* o) {
    const Atom one = makeIntAtom(1);
    return makeIntAtom(int32_t(onKind(o, [&](auto* v) { return v->unshift(&one, 1); })));
  };
  auto unshiftNone = [](VectorBaseObject* o) {
    return makeIntAtom(int32_t(onKind(o, [](auto* v) { return v->unshift(nullptr, 0); })));
  };
  auto popOp = [this](VectorBaseObject* o) { return pop(o); };
  auto resize = [](uint32_t n) {
    return [=](VectorBaseObject* o) {
      o->resize(n);
      return kUndefinedAtom;
    };
  };

  const EdgeCase cases[] = {
      {"read at length", get(3), 1125, "3", "3", "len=3 10,11,12"},
      {"read below", get(2), 0, "12", "", "len=3 10,11,12"},
      {"read -1", get(0xFFFFFFFFu), 1125, objectKind ? "4294967295" : "-1", "3", "len=3 10,11,12"},
      {"append by index", set(3, 13), 0, "u", "", "len=4 10,11,12,13"},
      {"write past length", set(5, 13), 1125, "5", "3", "len=3 10,11,12"},
      {"write 2^32-1", set(0xFFFFFFFFu, 1), 1125, "4294967295", "3", "len=3 10,11,12"},
      {"fixed append by index", fixed(set(3, 13)), 1125, "3", "3", "len=3 10,11,12"},
      {"fixed write below", fixed(set(1, 7)), 0, "u", "", "len=3 10,7,12"},
      {"fixed push nothing", fixed(push), 1126, "", "", "len=3 10,11,12"},
      {"fixed pop", fixed(popOp), 1126, "", "", "len=3 10,11,12"},
      {"fixed unshift", fixed(unshiftOne), 1126, "", "", "len=3 10,11,12"},
      {"fixed unshift nothing", fixed(unshiftNone), 0, "3", "", "len=3 10,11,12"},
      {"fixed shorter", fixed(setLength(2)), 1126, "", "", "len=3 10,11,12"},
      {"fixed resize", fixed(resize(3)), 1126, "", "", "len=3 10,11,12"},
      // An object vector keeps its own length when fixed; the others refuse.
      {"fixed same length", fixed(setLength(3)), objectKind ? 0 : 1126, objectKind ? "u" : "", "",
       "len=3 10,11,12"},
      {"name \"2\"", getName("2"), 0, "12", "", "len=3 10,11,12"},
      {"name \"0x2\"", getName("0x2"), 0, "12", "", "len=3 10,11,12"},
      {"name \"2.0\"", getName("2.0"), 0, "12", "", "len=3 10,11,12"},
      {"name \"2.5\" read", getName("2.5"), 1069, "2.5", "Vector$", "len=3 10,11,12"},
      {"name \"2.5\" write", setName("2.5"), 1056, "2.5", "Vector$", "len=3 10,11,12"},
      {"name \"abc\" write", setName("abc"), 1056, "abc", "Vector$", "len=3 10,11,12"},
      {"name \"-1\" write", setName("-1"), 1056, "-1", "Vector$", "len=3 10,11,12"},
      {"name \"3\" write appends", setName("3"), 0, "u", "", "len=4 10,11,12,7"},
      {"name \"5\" write", setName("5"), 1125, "5", "3", "len=3 10,11,12"},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(std::string(kindName(GetParam())) + ": " + c.name);
    VectorBaseObject* v = make(GetParam(), {10, 11, 12});
    Atom result = kUndefinedAtom;
    const Raised raised = raisedBy([&] { result = c.op(v); });
    EXPECT_EQ(raised.id, c.id);
    if (c.id != 0) {
      EXPECT_EQ(raised.arg1, c.arg1);
      // The traits' name: only its start is fixed here.
      EXPECT_EQ(raised.arg2.substr(0, std::string(c.arg2).size()), c.arg2);
    } else {
      EXPECT_EQ(show(result), c.arg1);
    }
    EXPECT_EQ(contents(v), c.after);
    clearRoots();
  }
}

TEST_P(VectorKindTest, NamesAndEnumeration) {
  VectorBaseObject* v = make(GetParam(), {10, 11});
  EXPECT_TRUE(v->hasAtomProperty(str("1")));
  EXPECT_FALSE(v->hasAtomProperty(str("2")));
  EXPECT_FALSE(v->hasAtomProperty(str("1.5")));
  EXPECT_TRUE(v->hasUintProperty(1));
  EXPECT_FALSE(v->hasUintProperty(2));
  // Deleting an element changes nothing.
  EXPECT_FALSE(v->deleteUintProperty(0));
  EXPECT_EQ(contents(v), "len=2 10,11");
  // An ordinary name reads through the prototype chain.
  objectClass->prototypePtr()->setAtomProperty(str("shared"), makeIntAtom(5));
  EXPECT_EQ(show(v->getAtomProperty(str("shared"))), "5");
  EXPECT_EQ(v->nextNameIndex(0), 1);
  EXPECT_EQ(v->nextNameIndex(1), 2);
  EXPECT_EQ(v->nextNameIndex(2), 0);
  EXPECT_EQ(show(v->nextName(2)), "1");
  EXPECT_EQ(show(v->nextValue(2)), "11");
  EXPECT_EQ(v->nextName(3), kNullStringAtom);
  EXPECT_EQ(v->nextValue(3), kUndefinedAtom);
}

TEST_P(VectorKindTest, PopShrinkAndRegrowShowEmptyValues) {
  const std::string empty = GetParam() == Kind::kObject ? "n" : "0";
  VectorBaseObject* v = make(GetParam());
  EXPECT_EQ(show(pop(v)), GetParam() == Kind::kObject ? "u" : "0");
  EXPECT_EQ(v->getLength(), 0u);
  for (int32_t e : {1, 2, 3, 4, 5}) v->setUintProperty(v->getLength(), makeIntAtom(e));
  EXPECT_EQ(show(pop(v)), "5");
  // Within the capacity, then past it.
  onKind(v, [](auto* o) {
    o->setLength(1);
    o->setLength(4);
    return 0;
  });
  EXPECT_EQ(contents(v), "len=4 1," + empty + "," + empty + "," + empty);
  onKind(v, [](auto* o) {
    o->setLength(0);
    o->setLength(40);
    return 0;
  });
  EXPECT_EQ(show(v->getUintProperty(0)), empty);
  EXPECT_EQ(show(v->getUintProperty(39)), empty);
  // An append after a pop finds the emptied slot.
  v->setUintProperty(40, makeIntAtom(9));
  EXPECT_EQ(show(pop(v)), "9");
  v->resize(41);
  EXPECT_EQ(show(v->getUintProperty(40)), empty);
  // A shorter resize empties what it drops.
  v->setUintProperty(40, makeIntAtom(8));
  v->resize(2);
  v->resize(41);
  EXPECT_EQ(show(v->getUintProperty(40)), empty);
}

TEST_P(VectorKindTest, SpliceHelperSources) {
  const std::string empty = GetParam() == Kind::kObject ? "n" : "0";
  auto splice = [&](VectorBaseObject* v, uint32_t start, uint32_t ins, uint32_t del, Atom args, int32_t off) {
    onKind(v, [&](auto* o) {
      o->spliceHelper(start, ins, del, args, off);
      return 0;
    });
    return contents(v);
  };
  // A vector of the same class: elements offset .. offset + count - 1.
  VectorBaseObject* source = make(GetParam(), {7, 8, 9});
  EXPECT_EQ(splice(make(GetParam(), {1, 2, 3, 4}), 1, 2, 1, source->asAtom(), 1), "len=5 1,8,9,3,4");
  // An Array: each element converted; a shorter vector of the class also
  // goes this way and reads past its end.
  EXPECT_EQ(splice(make(GetParam(), {1, 2, 3, 4}), 0, 1, 3, array("5,6")->asAtom(), 1), "len=2 6,4");
  const Raised shortSource = raisedBy([&] {
    splice(make(GetParam(), {1, 2}), 0, 2, 0, source->asAtom(), 2);
  });
  EXPECT_EQ(shortSource.id, 1125);
  // Null: the deletion happens, the new slots keep the empty value.
  EXPECT_EQ(splice(make(GetParam(), {1, 2, 3, 4}), 1, 0, 2, kNullObjectAtom, 0), "len=2 1,4");
  EXPECT_EQ(splice(make(GetParam(), {1, 2}), 1, 2, 0, kNullObjectAtom, 0),
            "len=4 1," + empty + "," + empty + ",2");
  // Start and count beyond the length are held to it.
  EXPECT_EQ(splice(make(GetParam(), {1, 2}), 5, 1, 9, array("3")->asAtom(), 0), "len=3 1,2,3");
  // A vector spliced into itself reads its elements before they move.
  VectorBaseObject* self = make(GetParam(), {1, 2, 3});
  EXPECT_EQ(splice(self, 0, 3, 0, self->asAtom(), 0), "len=6 1,2,3,1,2,3");
  // Fixed: the object kind splices in place, the numeric kinds refuse.
  VectorBaseObject* fixedVector = make(GetParam(), {1, 2, 3});
  fixedVector->setFixed(1);
  const Raised inPlace = raisedBy([&] { splice(fixedVector, 0, 1, 1, array("9")->asAtom(), 0); });
  EXPECT_EQ(inPlace.id, GetParam() == Kind::kObject ? 0 : 1126);
  const Raised growing = raisedBy([&] { splice(fixedVector, 0, 1, 0, array("9")->asAtom(), 0); });
  EXPECT_EQ(growing.id, 1126);
  EXPECT_EQ(contents(fixedVector), GetParam() == Kind::kObject ? "len=3 9,2,3" : "len=3 1,2,3");
}

// A conversion that throws part-way (a valueOf) leaves the vector as it was.
TEST_P(VectorKindTest, ThrowingConversionChangesNothing) {
  // An object vector converts through its element type: Vector.<Number>.
  VectorBaseObject* v =
      GetParam() == Kind::kObject ? make(Kind::kObject, top->coreClass(kNumberCoreClass)) : make(GetParam());
  for (int32_t e : {1, 2, 3}) v->setUintProperty(v->getLength(), makeIntAtom(e));
  const Atom values[] = {makeIntAtom(5), throwingValue()->asAtom(), makeIntAtom(6)};
  struct Step {
    const char* name;
    std::function<void()> op;
  };
  const Step steps[] = {
      {"push", [&] { onKind(v, [&](auto* o) { return o->push(values, 3); }); }},
      {"unshift", [&] { onKind(v, [&](auto* o) { return o->unshift(values, 3); }); }},
      {"splice",
       [&] {
         ArrayObject* items = args({values[0], values[1], values[2]});
         onKind(v, [&](auto* o) {
           o->spliceHelper(1, 3, 1, items->asAtom(), 0);
           return 0;
         });
       }},
      {"append by index", [&] { v->setUintProperty(3, values[1]); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(raisedBy(step.op).id, 2);
    EXPECT_EQ(contents(v), "len=3 1,2,3");
  }
}

TEST_P(VectorKindTest, ReverseFilterAndMap) {
  auto reversed = [&](std::initializer_list<int32_t> elements) {
    VectorBaseObject* v = make(GetParam(), elements);
    onKind(v, [](auto* o) {
      o->reverse();
      return 0;
    });
    return contents(v);
  };
  EXPECT_EQ(reversed({}), "len=0");
  EXPECT_EQ(reversed({1}), "len=1 1");
  EXPECT_EQ(reversed({1, 2}), "len=2 2,1");
  EXPECT_EQ(reversed({1, 2, 3}), "len=3 3,2,1");

  VectorBaseObject* v = make(GetParam(), {1, 2, 3});
  std::string log;
  ScriptObject* odd = callback([&](int32_t argc, Atom* argv) {
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(argv[3], v->asAtom());
    log += show(argv[2]);
    return booleanAtom(atomToInt32(argv[1]) % 2 != 0);
  });
  Atom kept = v->filter(odd, kNullObjectAtom);
  EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(kept))->vtable, v->vtable);
  EXPECT_EQ(contents(static_cast<ScriptObject*>(atomPtr(kept))), "len=2 1,3");
  EXPECT_EQ(log, "012");
  ScriptObject* twoAndAHalf = callback([&](int32_t, Atom*) { return core->doubleToAtom(2.5); });
  const char* mapped = GetParam() == Kind::kDouble || GetParam() == Kind::kObject
                           ? "len=3 2.500000,2.500000,2.500000"
                           : "len=3 2,2,2";
  EXPECT_EQ(contents(static_cast<ScriptObject*>(atomPtr(v->map(twoAndAHalf, kNullObjectAtom)))), mapped);
  // Without a callback: an empty result, or one of empty values.
  EXPECT_EQ(contents(static_cast<ScriptObject*>(atomPtr(v->filter(nullptr, kNullObjectAtom)))), "len=0");
  EXPECT_EQ(static_cast<VectorBaseObject*>(atomPtr(v->map(nullptr, kNullObjectAtom)))->getLength(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VectorKindTest,
                         ::testing::Values(Kind::kInt, Kind::kUInt, Kind::kDouble, Kind::kObject),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(kindName(info.param));
                         });

// ---------------------------------------------------------------- per kind

TEST_F(VectorTest, ElementConversions) {
  struct Case {
    Kind kind;
    Atom stored;
    const char* read;
  };
  const Case cases[] = {
      {Kind::kInt, core->doubleToAtom(3.7), "3"},
      {Kind::kInt, core->doubleToAtom(-1), "-1"},
      {Kind::kInt, core->doubleToAtom(4294967296.0 + 5), "5"},
      {Kind::kInt, str("12"), "12"},
      {Kind::kInt, core->doubleToAtom(1 << 29), "536870912"},
      {Kind::kUInt, core->doubleToAtom(-1), "4294967295"},
      {Kind::kUInt, kTrueAtom, "1"},
      {Kind::kDouble, core->doubleToAtom(3.0), "3"},
      {Kind::kDouble, str("0.5"), "0.500000"},
      {Kind::kDouble, kUndefinedAtom, "NaN"},
      {Kind::kObject, kUndefinedAtom, "u"},
      {Kind::kObject, str("s"), "'s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.kind)) + " <- " + show(c.stored));
    VectorBaseObject* v = make(c.kind);
    v->setUintProperty(0, c.stored);
    EXPECT_EQ(show(v->getUintProperty(0)), c.read);
  }
  // Integer atoms only where the value fits one; -0 stays a boxed -0.
  VectorBaseObject* d = make(Kind::kDouble);
  d->setUintProperty(0, core->doubleToAtom(-0.0));
  d->setUintProperty(1, core->doubleToAtom(3.0));
  EXPECT_TRUE(atomIsDouble(d->getUintProperty(0)));
  EXPECT_TRUE(std::signbit(atomToNumber(d->getUintProperty(0))));
  EXPECT_TRUE(atomIsInteger(d->getUintProperty(1)));
  VectorBaseObject* u = make(Kind::kUInt, {0});
  u->setUintProperty(0, core->doubleToAtom(1 << 28));
  EXPECT_TRUE(atomIsDouble(u->getUintProperty(0)));
  // An untyped vector holding undefined still has the element.
  VectorBaseObject* o = make(Kind::kObject);
  o->setUintProperty(0, kUndefinedAtom);
  EXPECT_TRUE(o->hasUintProperty(0));
}

TEST_F(VectorTest, TypedObjectVectorCoercesEveryStore) {
  auto* v = static_cast<ObjectVectorObject*>(make(Kind::kObject, arrays));
  EXPECT_EQ(v->getType(), arrays->asAtom());
  ArrayObject* a = array("1");
  v->setUintProperty(0, a->asAtom());
  EXPECT_EQ(v->getUintProperty(0), a->asAtom());
  // Null passes; an int is no Array: TypeError 1034, nothing appended.
  v->setUintProperty(1, kNullObjectAtom);
  EXPECT_EQ(raisedBy([&] { v->setUintProperty(2, makeIntAtom(3)); }).id, 1034);
  const Atom mixed[] = {a->asAtom(), makeIntAtom(3)};
  EXPECT_EQ(raisedBy([&] { v->unshift(mixed, 2); }).id, 1034);
  EXPECT_EQ(raisedBy([&] { v->push(mixed, 2); }).id, 1034);
  EXPECT_EQ(v->getLength(), 2u);
  EXPECT_EQ(v->getUintProperty(0), a->asAtom());
  // Changing the type converts nothing already stored.
  v->setType(kNullObjectAtom);
  EXPECT_EQ(v->getType(), kNullObjectAtom);
  v->push(mixed + 1, 1);
  EXPECT_EQ(contents(v), "len=3 [1],n,3");
}

TEST_F(VectorTest, FillFromAndNewOfSameType) {
  VectorBaseObject* v = make(Kind::kInt);
  v->fillFrom(array("1,2.5,'3")->asAtom());
  EXPECT_EQ(contents(v), "len=3 1,2,3");
  const Raised notObject = raisedBy([&] { v->fillFrom(makeIntAtom(5)); });
  EXPECT_EQ(notObject.id, 1034);
  EXPECT_EQ(notObject.arg1, "5");
  auto* typed = static_cast<ObjectVectorObject*>(make(Kind::kObject, arrays));
  auto* same = static_cast<ObjectVectorObject*>(root(typed->newOfSameType(2)));
  EXPECT_EQ(same->vtable, typed->vtable);
  EXPECT_EQ(same->elementType(), arrays);
  EXPECT_EQ(contents(same), "len=2 n,n");
}

TEST_F(VectorTest, GrowthByAQuarter) {
  VectorBaseObject* v = make(Kind::kDouble);
  v->grow(8, false);
  EXPECT_EQ(v->capacity(), 10u);
  v->grow(9, true);
  EXPECT_EQ(v->capacity(), 10u);
  v->grow(11, true);
  EXPECT_EQ(v->capacity(), 11u);
  // Near the limit the quarter is cut to what a buffer may hold; the
  // request itself is met.
  VectorBaseObject* u = make(Kind::kUInt);
  u->grow(1u << 20, false);
  EXPECT_EQ(u->capacity(), (1u << 20) + (1u << 18));
}

// A length whose storage cannot be had, because no buffer may hold it
// (2^30 elements, or a byte count beyond 32 bits) or because the system
// refuses the memory after the heap's release and retry, is error 1000:
// the vector stays as it was and still grows afterwards.
TEST_F(VectorTest, StorageThatCannotBeHadRaisesOutOfMemory) {
  // A machine whose C allocator refuses every block above a megabyte.
  struct SmallMachine final : gc::SystemAllocator {
    void* allocate(size_t size) override { return size > (1u << 20) ? nullptr : std::malloc(size); }
  } smallMachine;
  struct Case {
    Kind kind;
    uint32_t length;
    bool smallMachine;
    const char* grown;  // after a later growth to 4
  };
  const Case cases[] = {
      {Kind::kInt, 1u << 30, false, "len=4 10,11,12,0"},
      {Kind::kUInt, 1u << 30, false, "len=4 10,11,12,0"},
      {Kind::kDouble, 1u << 29, false, "len=4 10,11,12,0"},
      {Kind::kObject, 1u << 29, false, "len=4 10,11,12,n"},
      {Kind::kInt, 1u << 20, true, "len=4 10,11,12,0"},
      {Kind::kDouble, 1u << 20, true, "len=4 10,11,12,0"},
  };
  gc::GCHeap* heap = gc::heapInstance();
  ASSERT_NE(heap, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.kind)) + " " + std::to_string(c.length));
    VectorBaseObject* v = make(c.kind, {10, 11, 12});
    auto setLength = [v](uint32_t n) {
      onKind(v, [n](auto* typed) {
        typed->setLength(n);
        return 0;
      });
    };
    if (c.smallMachine) heap->config.systemAllocator = &smallMachine;
    const Raised raised = raisedBy([&] { setLength(c.length); });
    heap->config.systemAllocator = nullptr;
    EXPECT_EQ(raised.errorClass, ErrorClass::kError);
    EXPECT_EQ(raised.id, 1000);
    EXPECT_EQ(contents(v), "len=3 10,11,12");
    EXPECT_EQ(raisedBy([&] { setLength(4); }).id, 0);
    EXPECT_EQ(contents(v), c.grown);
    clearRoots();
  }
}

}  // namespace
}  // namespace velmora::test
