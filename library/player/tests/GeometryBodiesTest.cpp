// The compiled bodies of Point, Rectangle, Matrix and Vector3D run through
// the virtual machine's property protocol, as a script calls them: every
// Number they produce against geometry_cases.py (python3's doubles, the same
// operations in the same order, over the classes' edge cases and thousands
// of random inputs), bit for bit with NaN compared by class; then what the
// reference cannot show: which calls make new objects, the text forms, the
// defaults and the axis constants, and the order in which each method meets
// a null argument.
#include "library/player/tests/PlayerBlockFixture.h"

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "library/player/bodies/GeometrySlots.h"
#include "library/player/tests/ReferenceCases.h"
#include "library/player/tests/geomoverridesAbc.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

using Numbers = std::vector<double>;
using Names = std::initializer_list<const char*>;

// The four name lists follow the constructors' argument order, so the values given to make and the
// values read returns line up index by index. Being at namespace scope, the arrays behind them
// last for the whole run, which is what makes it valid to pass Names around by value.
constexpr Names kPoint = {"x", "y"};
constexpr Names kRectangle = {"x", "y", "width", "height"};
constexpr Names kMatrix = {"a", "b", "c", "d", "tx", "ty"};
constexpr Names kVector = {"x", "y", "z", "w"};

// Shared helpers for the tests below. Objects are built and used through the script-facing calls,
// while errors are turned into text so that a test can compare them. The extra block of overriding
// classes is loaded when a test first asks for it, and what it must keep alive sits in m_kept
// under a collector root.
class GeometryBodiesTest : public PlayerBlockTest {
 protected:
  void SetUp() override {
    PlayerBlockTest::SetUp();
    // m_kept lives in the fixture object, not on the stack, so the collector needs this root to
    // see the pointers stored in it. The optional lets the root start here and end in TearDown
    // instead of sharing the fixture object's lifetime.
    m_root.emplace(gc, m_kept, sizeof m_kept);
  }
  void TearDown() override {
    // The reverse of SetUp: the root refers to gc, so it has to go before the base fixture is torn
    // down.
    m_root.reset();
    PlayerBlockTest::TearDown();
  }

  ClassClosure* geom(const char* local) { return classNamed("plumo.geom", local); }
  Atom num(double v) { return core->doubleToAtom(v); }
  // new plumo.geom.<local>(values...), every value a Number. The boxed
  // values stay on the stack, where the collector's scan finds them.
  Atom make(const char* local, const double* values, size_t count) {
    // Slot 0 is the receiver's place and the values start at slot 1, so count may be at most 7;
    // the largest use here is Matrix with 6. The count given to construct leaves slot 0 out.
    Atom argv[8] = {kUndefinedAtom};
    for (size_t i = 0; i < count; ++i) argv[i + 1] = num(values[i]);
    ClassClosure* type = geom(local);
    Atom made = kUndefinedAtom;
    // A constructor that throws is recorded as a failure under the class name, and the undefined
    // atom is returned. The expectation does not stop the test by itself.
    EXPECT_EQ(thrown([&] { made = type->construct(int32_t(count), argv); }), "") << local;
    return made;
  }
  Atom point(double x, double y) {
    const double v[] = {x, y};
    return make("Point", v, 2);
  }
  // The values come back in the order of names, each through an ordinary property read, so a
  // getter such as length works here as well as a stored field.
  Numbers read(Atom object, Names names) {
    Numbers out;
    for (const char* n : names) out.push_back(atomToNumber(get(object, n)));
    return out;
  }
  // A result that is neither Boolean atom becomes NaN, which matches neither 1 nor 0, so a method
  // that returns a Number or undefined in place of a Boolean is caught.
  static double flag(Atom value) { return value == kTrueAtom ? 1.0 : value == kFalseAtom ? 0.0 : NAN; }
  // The text of the error a call, a read or a write raises ("" for none).
  std::string callFailure(Atom object, const char* local, std::vector<Atom> args) {
    const Multiname n = name("", local);
    // The receiver goes first in argv but is not counted: a call with one argument passes a count
    // of 1 and two atoms.
    std::vector<Atom> argv{object};
    argv.insert(argv.end(), args.begin(), args.end());
    // The receiver's VTable and the binding are looked up inside the guarded lambda, so an error
    // raised during the lookup is reported like one raised by the method itself.
    return thrown([&] {
      VTable* vtable = aotReceiverVTable(main, object);
      top->callPropertyByBinding(object, &n, int32_t(args.size()), argv.data(), vtable,
                                 top->lookupBinding(vtable->traits, &n));
    });
  }
  // The counterpart of callFailure for writes. Going through setProperty means that a setter runs,
  // and that a write to a constant is refused, just as for a script.
  std::string setFailure(Atom object, const char* local, Atom value) {
    const Multiname n = name("", local);
    return thrown([&] { top->setProperty(object, &n, value, aotReceiverVTable(main, object)); });
  }

  // A class of the fixture block "geomoverrides", parsed over the player
  // block and its script run the first time.
  ClassClosure* overriding(const char* local) {
    // Later calls within the same test reuse m_overrides, so the block's script runs once per
    // fixture object and each request sees the same classes.
    if (!m_overrides) {
      namespace g = abc::geomoverrides;
      EXPECT_EQ(thrown([&] {
                  m_overrides =
                      test::runFixtureBlock(core, &g::kDescriptor, g::kMethodCount, g::kClassCount,
                                            g::kNativeClasses, g::kNativeMethods, domainEnv, top, m_kept);
                }),
                "")
          << console.out;
    }
    // The classes are found under their package name, so the lookup needs a namespace-qualified
    // name; an empty namespace, as callFailure uses for public members, would not match it.
    const Multiname n(core->internNamespace(core->newNamespace(core->internLatin1("fx.geomoverrides"))),
                      core->internLatin1(local));
    // The script defines its classes as properties of its global object, so fetching a class is a
    // plain property read there.
    ScriptObject* global = m_overrides->global();
    return static_cast<ClassClosure*>(
        atomPtr(top->getPropertyByBinding(global->asAtom(), &n, global->vtable)));
  }

  // What each operation of geometry_cases.py computes here: the inputs in
  // the script's order, the results as Numbers (Booleans as 1 or 0).
  std::map<std::string, std::function<Numbers(const double*)>> operations();

 private:
  // Handed to runFixtureBlock as its place for pointers that must survive collection. It is
  // declared before m_root, so even without the reset in TearDown the root would be destroyed
  // first.
  void* m_kept[3] = {};
  std::optional<gc::GCRoot> m_root;
  ScriptMethodEnv* m_overrides = nullptr;
};

// Each entry cuts one flat array of inputs into a receiver followed by arguments, for example
// v[0..3] for a Rectangle and v[4..5] for a Point. The keys must match the operation names the
// script prints. The lambdas hold copies of the local helpers, which in turn hold this, so the map
// may outlive this function but not the fixture.
std::map<std::string, std::function<Numbers(const double*)>> GeometryBodiesTest::operations() {
  // Static methods are called with the class object itself as the receiver, so interpolate,
  // distance, polar and angleBetween use these two atoms where the other entries use an instance.
  const Atom pointClass = geom("Point")->asAtom();
  const Atom vectorClass = geom("Vector3D")->asAtom();
  // These build a new object on each call, so a case that changes its receiver cannot influence
  // the next one.
  auto P = [this](const double* v) { return make("Point", v, 2); };
  auto R = [this](const double* v) { return make("Rectangle", v, 4); };
  auto M = [this](const double* v) { return make("Matrix", v, 6); };
  auto V = [this](const double* v) { return make("Vector3D", v, 4); };
  // The receiver changed by a call (or a write) with the arguments.
  auto after = [this](Atom receiver, Names names, const char* method, std::vector<Atom> args) {
    // The call's own result is dropped: for these methods the outcome is the state of the
    // receiver, read back afterwards.
    call(receiver, method, std::move(args));
    return read(receiver, names);
  };
  // The same idea for setters. All the listed fields are read back, so a setter that also moves
  // another field, or fails to, shows up in the comparison.
  auto afterSet = [this](Atom receiver, Names names, const char* property, Atom value) {
    set(receiver, property, value);
    return read(receiver, names);
  };
  auto n = [this](double v) { return num(v); };
  auto number = [](Atom value) { return Numbers{atomToNumber(value)}; };
  std::map<std::string, std::function<Numbers(const double*)>> ops = {
      {"Point.length", [=, this](const double* v) { return number(get(P(v), "length")); }},
      {"Point.offset",
       [=](const double* v) {
         return after(P(v), kPoint, "offset", {n(v[2]), n(v[3])});
       }},
      {"Point.equals",
       [=, this](const double* v) { return Numbers{flag(call(P(v), "equals", {P(v + 2)}))}; }},
      {"Point.add", [=, this](const double* v) { return read(call(P(v), "add", {P(v + 2)}), kPoint); }},
      {"Point.subtract",
       [=, this](const double* v) { return read(call(P(v), "subtract", {P(v + 2)}), kPoint); }},
      {"Point.normalize", [=](const double* v) { return after(P(v), kPoint, "normalize", {n(v[2])}); }},
      {"Point.interpolate",
       [=, this](const double* v) {
         // Five inputs: two points of two values each, then the Number at v[4].
         return read(call(pointClass, "interpolate", {P(v), P(v + 2), n(v[4])}), kPoint);
       }},
      {"Point.distance",
       [=, this](const double* v) {
         return number(call(pointClass, "distance", {P(v), P(v + 2)}));
       }},
      {"Point.polar",
       [=, this](const double* v) {
         return read(call(pointClass, "polar", {n(v[0]), n(v[1])}), kPoint);
       }},
      {"Rectangle.setLeft", [=](const double* v) { return afterSet(R(v), kRectangle, "left", n(v[4])); }},
      {"Rectangle.setTop", [=](const double* v) { return afterSet(R(v), kRectangle, "top", n(v[4])); }},
      {"Rectangle.setRight", [=](const double* v) { return afterSet(R(v), kRectangle, "right", n(v[4])); }},
      {"Rectangle.setBottom", [=](const double* v) { return afterSet(R(v), kRectangle, "bottom", n(v[4])); }},
      {"Rectangle.edges",
       [=, this](const double* v) {
         // One rectangle serves all three reads. The result holds four Numbers, right, bottom,
         // then the x and y of bottomRight, in the order the reference must use too.
         const Atom r = R(v);
         Numbers out = {atomToNumber(get(r, "right")), atomToNumber(get(r, "bottom"))};
         for (double c : read(get(r, "bottomRight"), kPoint)) out.push_back(c);
         return out;
       }},
      {"Rectangle.setTopLeft",
       [=](const double* v) { return afterSet(R(v), kRectangle, "topLeft", P(v + 4)); }},
      {"Rectangle.setBottomRight",
       [=](const double* v) { return afterSet(R(v), kRectangle, "bottomRight", P(v + 4)); }},
      {"Rectangle.setSize", [=](const double* v) { return afterSet(R(v), kRectangle, "size", P(v + 4)); }},
      {"Rectangle.isEmpty", [=, this](const double* v) { return Numbers{flag(call(R(v), "isEmpty"))}; }},
      {"Rectangle.inflate",
       [=](const double* v) {
         return after(R(v), kRectangle, "inflate", {n(v[4]), n(v[5])});
       }},
      {"Rectangle.inflatePoint",
       [=](const double* v) { return after(R(v), kRectangle, "inflatePoint", {P(v + 4)}); }},
      {"Rectangle.offset",
       [=](const double* v) {
         return after(R(v), kRectangle, "offset", {n(v[4]), n(v[5])});
       }},
      {"Rectangle.offsetPoint",
       [=](const double* v) { return after(R(v), kRectangle, "offsetPoint", {P(v + 4)}); }},
      {"Rectangle.contains",
       [=, this](const double* v) {
         return Numbers{flag(call(R(v), "contains", {n(v[4]), n(v[5])}))};
       }},
      {"Rectangle.containsPoint",
       [=, this](const double* v) { return Numbers{flag(call(R(v), "containsPoint", {P(v + 4)}))}; }},
      {"Rectangle.containsRect",
       [=, this](const double* v) { return Numbers{flag(call(R(v), "containsRect", {R(v + 4)}))}; }},
      {"Rectangle.intersection",
       [=, this](const double* v) { return read(call(R(v), "intersection", {R(v + 4)}), kRectangle); }},
      {"Rectangle.intersects",
       [=, this](const double* v) { return Numbers{flag(call(R(v), "intersects", {R(v + 4)}))}; }},
      {"Rectangle.union",
       [=, this](const double* v) { return read(call(R(v), "union", {R(v + 4)}), kRectangle); }},
      {"Rectangle.equals",
       [=, this](const double* v) { return Numbers{flag(call(R(v), "equals", {R(v + 4)}))}; }},
      {"Matrix.concat", [=](const double* v) { return after(M(v), kMatrix, "concat", {M(v + 6)}); }},
      {"Matrix.concatSelf",
       [=](const double* v) {
         // The matrix is its own argument here. A concat that stored one element before it had
         // read all it needs would pick up its own new values, which the entry above with two
         // separate matrices cannot reveal.
         const Atom m = M(v);
         return after(m, kMatrix, "concat", {m});
       }},
      {"Matrix.invert", [=](const double* v) { return after(M(v), kMatrix, "invert", {}); }},
      {"Matrix.createBox",
       [=, this](const double* v) {
         // The receiver is a default Matrix, since createBox takes all of its inputs as arguments;
         // what it leaves in the six fields is the result.
         return after(construct(geom("Matrix")), kMatrix, "createBox",
                      {n(v[0]), n(v[1]), n(v[2]), n(v[3]), n(v[4])});
       }},
      {"Matrix.createGradientBox",
       [=, this](const double* v) {
         return after(construct(geom("Matrix")), kMatrix, "createGradientBox",
                      {n(v[0]), n(v[1]), n(v[2]), n(v[3]), n(v[4])});
       }},
      {"Matrix.rotate", [=](const double* v) { return after(M(v), kMatrix, "rotate", {n(v[6])}); }},
      {"Matrix.translate",
       [=](const double* v) {
         return after(M(v), kMatrix, "translate", {n(v[6]), n(v[7])});
       }},
      {"Matrix.scale",
       [=](const double* v) {
         return after(M(v), kMatrix, "scale", {n(v[6]), n(v[7])});
       }},
      {"Matrix.deltaTransformPoint",
       [=, this](const double* v) { return read(call(M(v), "deltaTransformPoint", {P(v + 6)}), kPoint); }},
      {"Matrix.transformPoint",
       [=, this](const double* v) { return read(call(M(v), "transformPoint", {P(v + 6)}), kPoint); }},
      {"Vector3D.dotProduct",
       [=, this](const double* v) { return number(call(V(v), "dotProduct", {V(v + 4)})); }},
      {"Vector3D.crossProduct",
       [=, this](const double* v) { return read(call(V(v), "crossProduct", {V(v + 4)}), kVector); }},
      {"Vector3D.length", [=, this](const double* v) { return number(get(V(v), "length")); }},
      {"Vector3D.lengthSquared", [=, this](const double* v) { return number(get(V(v), "lengthSquared")); }},
      {"Vector3D.normalize",
       [=, this](const double* v) {
         // normalize both returns a Number and changes the vector, so the atom is kept and five
         // Numbers are compared: the returned one first, then x, y, z and w.
         const Atom vector = V(v);
         Numbers out = number(call(vector, "normalize"));
         for (double c : read(vector, kVector)) out.push_back(c);
         return out;
       }},
      {"Vector3D.scaleBy", [=](const double* v) { return after(V(v), kVector, "scaleBy", {n(v[4])}); }},
      {"Vector3D.incrementBy",
       [=](const double* v) { return after(V(v), kVector, "incrementBy", {V(v + 4)}); }},
      {"Vector3D.decrementBy",
       [=](const double* v) { return after(V(v), kVector, "decrementBy", {V(v + 4)}); }},
      {"Vector3D.add", [=, this](const double* v) { return read(call(V(v), "add", {V(v + 4)}), kVector); }},
      {"Vector3D.subtract",
       [=, this](const double* v) { return read(call(V(v), "subtract", {V(v + 4)}), kVector); }},
      {"Vector3D.negate", [=](const double* v) { return after(V(v), kVector, "negate", {}); }},
      {"Vector3D.equals",
       [=, this](const double* v) {
         // The reference passes Booleans as Numbers, so any nonzero v[8] becomes true. The nine
         // inputs are two vectors of four and this flag.
         return Numbers{flag(call(V(v), "equals", {V(v + 4), v[8] != 0 ? kTrueAtom : kFalseAtom}))};
       }},
      {"Vector3D.nearEquals",
       [=, this](const double* v) {
         // One input more than equals: the Number at v[8] goes in as the third argument's
         // predecessor, and the flag moves on to v[9].
         return Numbers{
             flag(call(V(v), "nearEquals", {V(v + 4), n(v[8]), v[9] != 0 ? kTrueAtom : kFalseAtom}))};
       }},
      {"Vector3D.project", [=](const double* v) { return after(V(v), kVector, "project", {}); }},
      {"Vector3D.angleBetween",
       [=, this](const double* v) {
         return number(call(vectorClass, "angleBetween", {V(v), V(v + 4)}));
       }},
      {"Vector3D.distance",
       [=, this](const double* v) {
         return number(call(vectorClass, "distance", {V(v), V(v + 4)}));
       }},
  };
  return ops;
}

// The script prints one case per line. Each is parsed, run through the table of operations and
// compared, and the counts afterwards make sure that an empty or partial output cannot pass.
TEST_F(GeometryBodiesTest, EveryResultEqualsThePythonReferenceBitForBit) {
  const auto lines = base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/geometry_cases.py 139 80");
  const auto ops = operations();
  std::map<std::string, int> compared;
  for (const std::string& line : lines) {
    const ReferenceCase c = referenceCaseOf(line);
    const auto op = ops.find(c.operation);
    // A fatal check, because op is dereferenced just below; it also means that a name the script
    // knows and the table lacks ends the test.
    ASSERT_NE(op, ops.end()) << line;
    Numbers actual;
    // Running the operation under thrown turns a script error into text that can be shown with its
    // input line. The check that follows is fatal, since actual would be empty and its comparison
    // meaningless.
    const std::string error = thrown([&] { actual = op->second(c.inputs.data()); });
    ASSERT_EQ(error, "") << line;
    // Both sides are printed in hex on a mismatch, because two doubles that differ in the last bit
    // can look the same in short decimal form.
    EXPECT_TRUE(sameNumbers(actual, c.results))
        << line << "\n  got " << hexOf(actual) << "\n  expected " << hexOf(c.results);
    ++compared[c.operation];
  }
  // Every name counted was found in ops, so equal sizes mean that no operation was left out. With
  // no output at all this compares 0 with the table's size and fails.
  EXPECT_EQ(compared.size(), ops.size()) << "every operation has cases";
  for (const auto& [name, count] : compared) EXPECT_GE(count, 80) << name;
}

// Copies and results are new plain instances; the methods that change the
// receiver return nothing and leave their arguments alone.
TEST_F(GeometryBodiesTest, NewObjectsExactlyWhereTheClassesMakeThem) {
  ClassClosure* pointClass = geom("Point");
  const Atom p = point(3, 4), q = point(1, 2);
  for (const Atom made : {call(p, "clone"), call(p, "add", {q}), call(p, "subtract", {q}),
                          call(pointClass->asAtom(), "interpolate", {p, q, num(0.5)}),
                          call(pointClass->asAtom(), "polar", {num(1), num(0)})}) {
    // Equal atoms mean the same object, so these two checks rule out a method that hands back its
    // receiver or its argument.
    EXPECT_NE(made, p);
    EXPECT_NE(made, q);
    // Comparing traits with those of the class's own instances also rules out an object of some
    // other class that merely has the same fields.
    EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(made))->traits(), pointClass->instanceVTable()->traits);
  }
  EXPECT_EQ(call(p, "offset", {num(1), num(1)}), kUndefinedAtom);
  EXPECT_EQ(call(p, "normalize", {num(1)}), kUndefinedAtom);
  // q was the argument of add, subtract and interpolate above and still has the values it was made
  // with.
  EXPECT_EQ(read(q, kPoint), (Numbers{1, 2}));

  const double box[] = {1, 2, 3, 4};
  const Atom r = make("Rectangle", box, 4);
  // Two reads of the same getter must give two different objects, so a script that changes a
  // returned corner cannot change the rectangle through it.
  for (const char* corner : {"topLeft", "bottomRight", "size"})
    EXPECT_NE(get(r, corner), get(r, corner)) << corner;
  EXPECT_NE(call(r, "clone"), r);
  EXPECT_EQ(read(call(r, "clone"), kRectangle), read(r, kRectangle));

  const double shift[] = {1, 0, 0, 1, 5, 6};
  const Atom m = make("Matrix", shift, 6);
  // With this matrix (1, 2) maps to (6, 8), different from q in both fields, so the check on q
  // below would notice a result written into the argument.
  const Atom transformed = call(m, "transformPoint", {q});
  EXPECT_NE(transformed, q);
  EXPECT_EQ(read(q, kPoint), (Numbers{1, 2}));
  EXPECT_EQ(read(call(m, "clone"), kMatrix), read(m, kMatrix));

  // A nonzero w is needed to tell the methods apart: clone carries the 9 over, while add gives w =
  // 0 and not 18.
  const double withW[] = {1, 2, 3, 9};
  const Atom v = make("Vector3D", withW, 4);
  EXPECT_EQ(read(call(v, "clone"), kVector), (Numbers{1, 2, 3, 9})) << "clone keeps w";
  EXPECT_EQ(read(call(v, "add", {v}), kVector), (Numbers{2, 4, 6, 0})) << "add does not";
  EXPECT_EQ(read(call(v, "subtract", {v}), kVector), (Numbers{0, 0, 0, 0}));
}

TEST_F(GeometryBodiesTest, DefaultsAndTextForms) {
  struct Case {
    const char* cls;
    Numbers args;
    const char* text;
  };
  // The values cover the turns in number formatting: 1e21 is where the exponent form begins, 1e-7
  // is small enough for it, negative zero prints as 0, and NaN and infinity print as words. The
  // last row shows that w is not part of Vector3D's text.
  const Case cases[] = {
      {"Point", {}, "(x=0, y=0)"},
      {"Point", {1.5, -2}, "(x=1.5, y=-2)"},
      {"Point", {NAN, 1e21}, "(x=NaN, y=1e+21)"},
      {"Rectangle", {}, "(x=0, y=0, w=0, h=0)"},
      {"Rectangle", {0.1, -0.0, 1e-7, -INFINITY}, "(x=0.1, y=0, w=1e-7, h=-Infinity)"},
      {"Matrix", {}, "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
      {"Matrix", {2, 0.5, -1, 3, 1.25, 1e300}, "(a=2, b=0.5, c=-1, d=3, tx=1.25, ty=1e+300)"},
      {"Vector3D", {}, "Vector3D(0, 0, 0)"},
      {"Vector3D", {1, 2, 3, 4}, "Vector3D(1, 2, 3)"},
  };
  for (const Case& c : cases) {
    // An empty args list gives a count of 0, so make never reads the data pointer, which may be
    // null, and the constructor's defaults apply.
    const Atom object = make(c.cls, c.args.data(), c.args.size());
    EXPECT_EQ(textOf(call(object, "toString")), c.text) << c.cls;
  }
  // The integer defaults are stored as the Number +0.
  for (const char* cls : {"Point", "Rectangle", "Vector3D"})
    for (double v : read(construct(geom(cls)), {"x", "y"})) EXPECT_EQ(std::bit_cast<uint64_t>(v), 0u) << cls;
  EXPECT_EQ(read(construct(geom("Matrix")), kMatrix), (Numbers{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(call(construct(geom("Rectangle")), "isEmpty"), kTrueAtom);
}

TEST_F(GeometryBodiesTest, TheAxesAreSharedMutableVectorsWithWZero) {
  ClassClosure* vectorClass = geom("Vector3D");
  // The atoms are kept so that later reads can be compared with them for identity, not just for
  // equal fields.
  const Atom axes[] = {get(vectorClass->asAtom(), "X_AXIS"), get(vectorClass->asAtom(), "Y_AXIS"),
                       get(vectorClass->asAtom(), "Z_AXIS")};
  EXPECT_EQ(read(axes[0], kVector), (Numbers{1, 0, 0, 0}));
  EXPECT_EQ(read(axes[1], kVector), (Numbers{0, 1, 0, 0}));
  EXPECT_EQ(read(axes[2], kVector), (Numbers{0, 0, 1, 0}));
  EXPECT_EQ(get(vectorClass->asAtom(), "X_AXIS"), axes[0]) << "one shared instance";
  // z is 1 * 1 - 0 * 0 = 1, and the w of the product is 1, so the result differs from Z_AXIS in w.
  EXPECT_EQ(read(call(axes[0], "crossProduct", {axes[1]}), kVector), (Numbers{0, 0, 1, 1}));
  EXPECT_NE(setFailure(vectorClass->asAtom(), "X_AXIS", axes[1]), "") << "the constant cannot be reassigned";
  // The refused write also left the old vector in place.
  EXPECT_EQ(get(vectorClass->asAtom(), "X_AXIS"), axes[0]);
  set(axes[0], "x", num(5));
  // The change was made through the kept atom and is seen through a new read of the constant,
  // which proves both are one object. The x is put back to 1 afterwards.
  EXPECT_EQ(read(get(vectorClass->asAtom(), "X_AXIS"), kVector), (Numbers{5, 0, 0, 0}))
      << "but its vector can change";
  set(axes[0], "x", num(1));
}

// Each method meets a null argument where its own steps reach it: most on
// entry, before anything changes; intersection and intersects only after the
// receiver was found non-empty; union always.
TEST_F(GeometryBodiesTest, NullArgumentsFailWhereEachMethodReachesThem) {
  const Atom pointClass = geom("Point")->asAtom(), vectorClass = geom("Vector3D")->asAtom();
  // none has width 0, which makes its rectangle empty. The other values are nonzero where a method
  // might change them, so a partial write would show in the checks after the loop.
  const double box[] = {1, 2, 3, 4}, none[] = {1, 2, 0, 4}, shift[] = {2, 0, 0, 2, 5, 6}, v4[] = {1, 2, 3, 4};
  const Atom p = point(3, 4), r = make("Rectangle", box, 4), empty = make("Rectangle", none, 4);
  const Atom m = make("Matrix", shift, 6), v = make("Vector3D", v4, 4);
  const Atom null = kNullObjectAtom, one = core->intToAtom(1);
  struct Case {
    Atom receiver;
    const char* method;
    std::vector<Atom> args;
  };
  // Methods that take two objects appear once with each argument null, so both are known to be
  // reached. union appears with a full and an empty receiver because it touches its argument in
  // either case.
  const Case failing[] = {
      {p, "equals", {null}},
      {p, "add", {null}},
      {p, "subtract", {null}},
      {pointClass, "interpolate", {null, p, one}},
      {pointClass, "interpolate", {p, null, one}},
      {pointClass, "distance", {null, p}},
      {pointClass, "distance", {p, null}},
      {r, "inflatePoint", {null}},
      {r, "offsetPoint", {null}},
      {r, "containsPoint", {null}},
      {r, "containsRect", {null}},
      {r, "equals", {null}},
      {r, "intersection", {null}},
      {r, "intersects", {null}},
      {r, "union", {null}},
      {empty, "union", {null}},
      {m, "concat", {null}},
      {m, "deltaTransformPoint", {null}},
      {m, "transformPoint", {null}},
      {v, "dotProduct", {null}},
      {v, "crossProduct", {null}},
      {v, "incrementBy", {null}},
      {v, "decrementBy", {null}},
      {v, "add", {null}},
      {v, "subtract", {null}},
      {v, "equals", {null, kFalseAtom}},
      {v, "nearEquals", {null, one, kFalseAtom}},
      {vectorClass, "angleBetween", {null, v}},
      {vectorClass, "angleBetween", {v, null}},
      {vectorClass, "distance", {null, v}},
      {vectorClass, "distance", {v, null}},
  };
  // The error is recognised by its number, not its wording. A call that raises nothing gives an
  // empty text, which does not contain the number and so fails as well.
  for (const Case& c : failing)
    EXPECT_NE(callFailure(c.receiver, c.method, c.args).find("1009"), std::string::npos) << c.method;
  for (const char* setter : {"topLeft", "bottomRight", "size"})
    EXPECT_NE(setFailure(r, setter, null).find("1009"), std::string::npos) << setter;
  // After all the failing calls and writes above, the four receivers still hold their starting
  // values, so none of those methods stored anything before reaching the null.
  EXPECT_EQ(read(p, kPoint), (Numbers{3, 4}));
  EXPECT_EQ(read(r, kRectangle), (Numbers{1, 2, 3, 4}));
  EXPECT_EQ(read(m, kMatrix), (Numbers{2, 0, 0, 2, 5, 6}));
  EXPECT_EQ(read(v, kVector), (Numbers{1, 2, 3, 4}));

  // An empty receiver never reaches the argument.
  EXPECT_EQ(read(call(empty, "intersection", {null}), kRectangle), (Numbers{0, 0, 0, 0}));
  // The width of 0 settles the answer as false before the null is used; with the full rectangle r
  // the same call fails in the list above.
  EXPECT_EQ(call(empty, "intersects", {null}), kFalseAtom);
}

// The members reached by name honour a subclass's override; the new objects
// stay plain instances of the classes the bodies name.
TEST_F(GeometryBodiesTest, OverridesReachedByNameRun) {
  // invert: the linear part is replaced, then the null Point of the override
  // fails the translation, which keeps its old values.
  const Atom m = construct(overriding("NullDeltaMatrix"));
  // The determinant is 2 * 1 - 1 * 1 = 1, so the inverse of the linear part is exactly 1, -1, -1,
  // 2 with no rounding to allow for.
  const double general[] = {2, 1, 1, 1, 7, 8};
  // initializer_list has no index operator, hence std::data. The fields are set one by one because
  // the subclass is constructed without arguments.
  for (size_t i = 0; i < 6; ++i) set(m, std::data(kMatrix)[i], num(general[i]));
  EXPECT_NE(callFailure(m, "invert", {}).find("1009"), std::string::npos);
  // A completed inversion would give tx = 1 and ty = -9. Finding 7 and 8 beside an inverted linear
  // part pins down the order: linear part first, translation last.
  EXPECT_EQ(read(m, kMatrix), (Numbers{1, -1, -1, 2, 7, 8}));

  // normalize reads length by name: a negative one leaves the point, a
  // positive one sets the factor.
  const Atom p = construct(overriding("XLengthPoint"));
  set(p, "x", num(-4));
  set(p, "y", num(3));
  call(p, "normalize", {num(1)});
  // The plain length of (-4, 3) is 5, and using it would have scaled the point to (-0.8, 0.6). The
  // unchanged fields show that the overridden length was asked.
  EXPECT_EQ(read(p, kPoint), (Numbers{-4, 3}));
  set(p, "x", num(4));
  call(p, "normalize", {num(2)});
  // The factor is 2 / 4 = 0.5, giving (2, 1.5). The plain length of 5 would give 0.4 and (1.6,
  // 1.2).
  EXPECT_EQ(read(p, kPoint), (Numbers{2, 1.5}));
  const Atom copy = call(p, "clone");
  EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(copy))->traits(), geom("Point")->instanceVTable()->traits)
      << "a plain Point";
  // For (2, 1.5) the plain length is sqrt(4 + 2.25) = 2.5, so the copy no longer uses the override
  // its source had.
  EXPECT_EQ(atomToNumber(get(copy, "length")), 2.5);
  EXPECT_EQ(atomToNumber(call(geom("Point")->asAtom(), "distance", {p, point(0, 0)})), 2.5)
      << "the difference is a plain Point";

  // union asks isEmpty by name: a receiver that never is empty combines even
  // with a negative width.
  const Atom r = construct(overriding("NeverEmptyRectangle"));
  // The left edge is min(0, -20) = -20 and the right edge max(-10, 10) = 10, so the width is 30;
  // the bottom is max(10, 5) = 10. A plain receiver with width -10 counts as empty and would yield
  // the other rectangle, height 5, so the height tells the two paths apart.
  const double negative[] = {0, 0, -10, 10}, other[] = {-20, 0, 30, 5};
  for (size_t i = 0; i < 4; ++i) set(r, std::data(kRectangle)[i], num(negative[i]));
  EXPECT_EQ(read(call(r, "union", {make("Rectangle", other, 4)}), kRectangle), (Numbers{-20, 0, 30, 10}));
}

// What native code reads and writes in place (GeometrySlots.h) is what
// scripts see, for instances of the classes and of subclasses alike.
TEST_F(GeometryBodiesTest, NativeCodeSeesTheSlotsInDeclaredOrder) {
  namespace p = abc::player;
  const double box[] = {1, 2, 3, 4};
  // A subclass instance is included because native code uses the same slot positions for it, which
  // holds only if the inherited fields keep their places.
  const Atom plain = make("Rectangle", box, 4), derived = construct(overriding("NeverEmptyRectangle"));
  for (size_t i = 0; i < 4; ++i) set(derived, std::data(kRectangle)[i], num(box[i]));
  for (const Atom r : {plain, derived}) {
    auto* object = static_cast<ScriptObject*>(atomPtr(r));
    const p::RectangleSlots slots(object);
    // The four values differ from one another, so two swapped slots would be noticed.
    EXPECT_EQ((Numbers{slots[p::rc::x], slots[p::rc::y], slots[p::rc::width], slots[p::rc::height]}),
              (Numbers{1, 2, 3, 4}));
    // The write must show up in the script's view of width, and in right, which the getter works
    // out as 1 + 7 = 8. This proves that the slots are the object's own storage and not a copy.
    slots.set(p::rc::width, 7);
    EXPECT_EQ(atomToNumber(get(r, "width")), 7);
    EXPECT_EQ(atomToNumber(get(r, "right")), 8);
  }
  const double shift[] = {1, 2, 3, 4, 5, 6};
  const Atom m = make("Matrix", shift, 6);
  // The same check for Matrix, by reading alone: the first, fourth, fifth and sixth constructor
  // values must be found under a, d, tx and ty.
  const p::MatrixSlots slots(static_cast<ScriptObject*>(atomPtr(m)));
  EXPECT_EQ((Numbers{slots[p::mx::a], slots[p::mx::d], slots[p::mx::tx], slots[p::mx::ty]}),
            (Numbers{1, 4, 5, 6}));
}

}  // namespace
}  // namespace velmora::test
