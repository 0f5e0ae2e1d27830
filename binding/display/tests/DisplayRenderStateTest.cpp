// DisplayObject's render-state natives over nodes of a test display list:
// the blend-mode table, the filter list (clones in, new objects out, the
// filters before a failing one kept), cacheAsBitmap forced on by filters,
// the rounding of scrollRect, scale9Grid and cacheAsBitmapMatrix, the
// opaque background's colour bytes, what the transform setter copies, and
// what an unbound object answers.
#include "binding/display/DisplayRenderStateClasses.h"

#include <cstring>
#include <vector>

#include "binding/core/PlayerErrorIds.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "player/display/Surface.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

using RS = DisplayRenderState;

// A Transform whose display object the test names.
class FakeTransform final : public ScriptObject, public DisplayTransformSource {
 public:
  // The script type comes from the vtable and prototype passed in, not from this C++ class. A test
  // that passes those of the Transform class gets an object that counts as a Transform in the VM.
  FakeTransform(VTable* ivtable, ScriptObject* prototype, DisplayObject* object)
      : ScriptObject(ivtable, prototype), m_object(object) {}
  DisplayObject* transformedObject() const override { return m_object; }

 private:
  // A raw pointer that nothing here keeps alive, so the object must stay pinned for as long as the
  // fake is used.
  DisplayObject* m_object;  // pinned by the test
};

// Helpers that build script objects and read core state behind the natives. What a test keeps
// across further allocations is pinned, because any allocation may start a collection.
class DisplayRenderStateTest : public DisplayTest {
 protected:
  // Each call binds a new script object to a node of its own. The transform test relies on this:
  // `from` and `to` must not share state, or its checks of what is not copied would mean nothing.
  DisplayObject* bound() { return object<DisplayObject>(stageNode(), p::cls::DisplayObject); }
  // Creates the instance straight from the class closure, without a display node, which gives the
  // state where the natives have no core object to work on.
  DisplayObject* unbound() {
    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    return pin(static_cast<DisplayObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
  }
  // The class id decides what is constructed; T only names the C++ type the caller needs, for
  // example to reach setBlurX. The cast is checked, so an id that does not match T gives null.
  template <class T = BitmapFilterObject>
  T* filter(uint32_t classId) {
    return pin(dynamic_cast<T*>(top->constructWithSignature(top->getClassById(classId))));
  }
  // The items become the array's elements in the order given, so the index in an error message
  // such as "0|Filter|" and the choice of filters kept before a failure both follow this list.
  ArrayObject* array(std::initializer_list<ScriptObject*> items) {
    ArrayObject* made = top->arrayClass()->newArray(uint32_t(items.size()));
    for (ScriptObject* o : items) {
      Atom a = o->asAtom();
      made->push(&a, 1);
    }
    return pin(made);
  }
  // The result is not pinned; callers hand it directly to a setter.
  ScriptObject* rectangle(double x, double y, double w, double h) {
    return top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Rectangle), x, y, w, h);
  }
  // Reads through the public property, as a script would, so the checks on rectangles and matrices
  // cover the returned object and not only the stored state.
  double number(ScriptObject* o, const char* name) {
    return atomToNumber(top->getPublicProperty(o->asAtom(), name));
  }
  std::vector<double> edges(ScriptObject* r) {
    return {number(r, "x"), number(r, "y"), number(r, "width"), number(r, "height")};
  }
  // Null until some setter needs a surface, and several tests check just that. It follows
  // coreObject() without a check, so use it on bound objects only.
  static coreplayer::Surface* surface(DisplayObject* d) { return d->coreObject()->props().surface; }
  // Answers 0 when there is no surface, so a false flag alone does not prove that a surface exists
  // or is missing.
  static uint32_t flags(DisplayObject* d) { return surface(d) ? surface(d)->m_state.flags : 0; }
};

// The rows run in order on one object, and a rejected name must leave the earlier mode in place.
// "Normal" differs from "normal" only in case, fails with #2008, and so still finds the 15 stored
// by "shader".
TEST_F(DisplayRenderStateTest, BlendModesByTheCaseSensitiveTable) {
  inCore([&] {
    DisplayObject* d = nullptr;
    EXPECT_EQ(error([&] { d = bound(); }), "");
    EXPECT_EQ(text(RS::blendMode(nullptr, d)), "normal");
    const struct {
      const char* name;
      const char* error;
      // The number held in the core object's props after the call, also after a failed one.
      int stored;
      const char* readBack;  // null: reads null
    } cases[] = {
        {"multiply", "", 3, "multiply"},
        {"shader", "", 15, "shader"},
        {"Normal", "ArgumentError 2008: 2008:blendMode||", 15, "shader"},
        {"opaque", "", 0, nullptr},
        {"hardlight", "", 14, "hardlight"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(error([&] { RS::setBlendMode(nullptr, d, core->newStringFromLatin1(c.name)); }), c.error)
          << c.name;
      EXPECT_EQ(d->coreObject()->props().blendMode, c.stored) << c.name;
      // "opaque" is accepted and stored as 0, yet reads back as null, so the name is fetched first
      // and tested for null apart from the text comparison.
      String* name = RS::blendMode(nullptr, d);
      if (c.readBack) EXPECT_EQ(text(name), c.readBack) << c.name;
      else EXPECT_EQ(name, nullptr) << c.name;
    }
    EXPECT_EQ(error([&] { RS::setBlendMode(nullptr, d, nullptr); }), "TypeError 2007: 2007:blendMode||");
    // With an object that ignores setters, an error can only come from a check of the argument
    // made before the check for a core object.
    EXPECT_EQ(error([&] { RS::setBlendMode(nullptr, unbound(), nullptr); }),
              "TypeError 2007: 2007:blendMode||")
        << "the null check comes first";
  });
}

TEST_F(DisplayRenderStateTest, FiltersAreClonesInAndNewObjectsOut) {
  run([&] {
    DisplayObject* d = bound();
    // A fresh object has no surface, and clearing what is not there must not create one.
    RS::setFilters(nullptr, d, nullptr);
    EXPECT_EQ(surface(d), nullptr) << "null on a bare object makes no surface";
    EXPECT_EQ(RS::filters(nullptr, d)->getLength(), 0u);
    RS::setFilters(nullptr, d, array({}));
    // ASSERT returns from the enclosing lambda only. That is enough here, since the rest of the
    // test that would follow a null surface is inside the same lambda.
    ASSERT_NE(surface(d), nullptr) << "[] makes one";
    EXPECT_EQ(surface(d)->m_filters.count(), 0);
    EXPECT_FALSE(flags(d) & player::SURFACE_FILTERS);
    EXPECT_FALSE(RS::cacheAsBitmap(nullptr, d));

    auto* glow = filter<GlowFilterObject>(p::cls::GlowFilter);
    glow->setBlurX(12);
    RS::setFilters(nullptr, d, array({glow}));
    EXPECT_TRUE(flags(d) & player::SURFACE_FILTERS);
    EXPECT_TRUE(surface(d)->m_surfaceFlags & player::SF_FILTERS_CHANGED);
    // Changes the script object after assignment. The stored clone must keep 12, which the reads
    // below confirm.
    glow->setBlurX(30);

    // Both results are pinned because the second read allocates while the first is still needed.
    ArrayObject* first = pin(RS::filters(nullptr, d));
    ArrayObject* second = pin(RS::filters(nullptr, d));
    ASSERT_EQ(first->getLength(), 1u);
    EXPECT_NE(first, second);
    auto* a = dynamic_cast<GlowFilterObject*>(static_cast<ScriptObject*>(atomPtr(first->getUintProperty(0))));
    auto* b =
        dynamic_cast<GlowFilterObject*>(static_cast<ScriptObject*>(atomPtr(second->getUintProperty(0))));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "distinct objects";
    // Compares the filters' values; the pointers were just shown to differ.
    EXPECT_TRUE(a->surfaceFilter()->equals(*b->surfaceFilter())) << "equal ones";
    EXPECT_EQ(a->blurX(), 12) << "the value assigned, not the later change";
    a->setBlurX(40);
    // The static cast is valid only because the list holds a single glow filter at this point.
    EXPECT_EQ(static_cast<render::GlowFilter*>(surface(d)->m_filters.head())->blurX, 12)
        << "a read filter changes nothing until assigned back";
    RS::setFilters(nullptr, d, array({a}));
    EXPECT_EQ(static_cast<render::GlowFilter*>(surface(d)->m_filters.head())->blurX, 40);

    RS::setFilters(nullptr, d, nullptr);
    EXPECT_EQ(surface(d)->m_filters.count(), 0) << "null empties an existing list";
    EXPECT_FALSE(flags(d) & player::SURFACE_FILTERS);

    // glow now carries blurX 30, but only the presence of a filter matters for the reset.
    RS::setFilters(nullptr, d, array({glow}));
    d->resetFilters();
    EXPECT_EQ(surface(d), nullptr) << "a reset drops the surface with its filters";
    EXPECT_EQ(RS::filters(nullptr, d)->getLength(), 0u);
    EXPECT_FALSE(RS::cacheAsBitmap(nullptr, d));
  });
}

// Filters are taken one at a time and the list is not rolled back. With blur, shader, glow, the
// shader fails at index 1, so blur stays, glow is never reached and the count is 1.
TEST_F(DisplayRenderStateTest, AFilterThatFailsKeepsTheOnesBeforeIt) {
  inCore([&] {
    DisplayObject* d = nullptr;
    ArrayObject* list = nullptr;
    EXPECT_EQ(error([&] {
                d = bound();
                list = array(
                    {filter(p::cls::BlurFilter), filter(p::cls::ShaderFilter), filter(p::cls::GlowFilter)});
              }),
              "");
    EXPECT_EQ(error([&] { RS::setFilters(nullptr, d, list); }), "ArgumentError 2171: 2171:||")
        << "a shader filter without byte code";
    ASSERT_NE(surface(d), nullptr);
    ASSERT_EQ(surface(d)->m_filters.count(), 1);
    EXPECT_EQ(surface(d)->m_filters.head()->typeId(), render::kBlurKind);
    EXPECT_TRUE(flags(d) & player::SURFACE_FILTERS) << "the blur is drawn";
    // The display object is no filter and fails at index 1. The head is then the new glow and not
    // the earlier blur, so a failing call still replaces the old list.
    EXPECT_EQ(error([&] {
                RS::setFilters(nullptr, d, array({filter(p::cls::GlowFilter), d}));
              }),
              "ArgumentError 2005: 2005:0|Filter|");
    EXPECT_EQ(surface(d)->m_filters.head()->typeId(), render::kGlowKind);
  });
}

// Shaders stand in as plain objects: only their data is read. No compiled
// program exists, so a shader with byte code fails as a filter (#2004) and
// is only kept as a blend shader.
TEST_F(DisplayRenderStateTest, ShadersWithByteCodeAreKeptButNeverCompiled) {
  inCore([&] {
    DisplayObject* d = nullptr;
    ScriptObject *empty = nullptr, *compiled = nullptr;
    ShaderFilterObject* shaderFilter = nullptr;
    EXPECT_EQ(error([&] {
                d = bound();
                empty = pin(top->constructWithSignature(top->objectClass()));
                compiled = pin(top->constructWithSignature(top->objectClass()));
                // An object with nothing in it is enough as "data": setBlendShader accepts
                // `compiled` and answers #2007 for `empty`, and the only difference between them
                // is this property.
                top->setPublicProperty(compiled->asAtom(), "data",
                                       top->constructWithSignature(top->objectClass())->asAtom());
                shaderFilter = filter<ShaderFilterObject>(p::cls::ShaderFilter);
                shaderFilter->setShader(compiled);
              }),
              "");
    EXPECT_EQ(error([&] {
                // Blur comes first so that something is left to keep when the shader filter fails.
                RS::setFilters(nullptr, d, array({filter(p::cls::BlurFilter), shaderFilter}));
              }),
              "ArgumentError 2004: 2004:||");
    ASSERT_EQ(surface(d)->m_filters.count(), 1) << "the blur stays";
    // The filter kept from the failed call counts like any other and forces cacheAsBitmap on.
    EXPECT_TRUE(RS::cacheAsBitmap(nullptr, d));

    EXPECT_EQ(error([&] { RS::setBlendShader(nullptr, d, nullptr); }), "TypeError 2007: 2007:blendShader||");
    EXPECT_EQ(error([&] { RS::setBlendShader(nullptr, d, empty); }), "TypeError 2007: 2007:data||");
    EXPECT_EQ(error([&] { RS::setBlendShader(nullptr, d, compiled); }), "");
    EXPECT_EQ(text(RS::blendMode(nullptr, d)), "normal") << "the blend mode stays";
    // No result is checked; the call only has to run while a blend shader is held.
    RS::clearBlendShader(d);
  });
}

// The getter answers true for either the object's own flag or a filter on it, while the setter
// changes only the flag.
TEST_F(DisplayRenderStateTest, CacheAsBitmapIsForcedOnByFilters) {
  run([&] {
    DisplayObject* d = bound();
    RS::setCacheAsBitmap(nullptr, d, false);
    EXPECT_EQ(surface(d), nullptr) << "false on a bare object makes no surface";
    RS::setCacheAsBitmap(nullptr, d, true);
    EXPECT_TRUE(RS::cacheAsBitmap(nullptr, d));
    EXPECT_TRUE(flags(d) & player::SURFACE_CACHE_AS_BITMAP);
    RS::setCacheAsBitmap(nullptr, d, false);
    EXPECT_FALSE(RS::cacheAsBitmap(nullptr, d));

    RS::setFilters(nullptr, d, array({filter(p::cls::BlurFilter)}));
    EXPECT_TRUE(RS::cacheAsBitmap(nullptr, d)) << "filters read as cacheAsBitmap";
    RS::setCacheAsBitmap(nullptr, d, false);
    EXPECT_TRUE(RS::cacheAsBitmap(nullptr, d)) << "even after false";
    // The flag really is off, so the true read above comes from the filter alone.
    EXPECT_FALSE(flags(d) & player::SURFACE_CACHE_AS_BITMAP);
  });
}

// Core state is in twips, 20 to a pixel. scrollRect is rounded when stored, while scale9Grid keeps
// its fractions in twips and loses them when read.
TEST_F(DisplayRenderStateTest, RectanglesAreKeptInWholePixels) {
  inCore([&] {
    DisplayObject* d = nullptr;
    EXPECT_EQ(error([&] {
                d = bound();
                EXPECT_EQ(RS::scrollRect(nullptr, d), nullptr);
                // The edges are rounded, not the size, with halves going to the even number: left
                // 0.5 gives 0, top 1.5 gives 2, right 10.7 gives 11, bottom 11.5 gives 12. Width
                // is then 11 - 0 and height 12 - 2, or 220 and 200 twips.
                RS::setScrollRect(nullptr, d, rectangle(0.5, 1.5, 10.2, 10));
                const player::SurfaceState& s = surface(d)->m_state;
                // The extra parentheses keep the commas inside the braces from being read as
                // separate macro arguments.
                EXPECT_EQ((std::vector<int32_t>{s.scrollX, s.scrollY, s.scrollWidth, s.scrollHeight}),
                          (std::vector<int32_t>{0, 40, 220, 200}))
                    << "left 0, top 2, right 11, bottom 12";
                EXPECT_EQ(edges(RS::scrollRect(nullptr, d)), (std::vector<double>{0, 2, 11, 10}));
                RS::setScrollRect(nullptr, d, nullptr);
                EXPECT_EQ(RS::scrollRect(nullptr, d), nullptr);

                // The node's bounds are 10 by 5 pixels.
                EXPECT_EQ(RS::scale9Grid(nullptr, d), nullptr);
                // Edges times 20: left 1.5 gives 30, right 1.5 + 5.3 = 6.8 gives 136, top 1.25
                // gives 25, bottom 1.25 + 2.1 = 3.35 gives 67.
                RS::setScale9Grid(nullptr, d, rectangle(1.5, 1.25, 5.3, 2.1));
                const player::SRECT& g = d->coreObject()->props().scale9Grid;
                EXPECT_EQ((std::vector<int32_t>{g.xmin, g.xmax, g.ymin, g.ymax}),
                          (std::vector<int32_t>{30, 136, 25, 67}));
                // Reading drops the fraction: 30 twips are 1.5 pixels and read as 1, where
                // scrollRect's rounding would give 2. The width of 106 twips, 5.3 pixels, reads as
                // 5.
                EXPECT_EQ(edges(RS::scale9Grid(nullptr, d)), (std::vector<double>{1, 1, 5, 2}));
              }),
              "");
    EXPECT_EQ(error([&] { RS::setScale9Grid(nullptr, d, rectangle(-1, 1, 3, 3)); }),
              "ArgumentError 2004: 2004:||")
        << "a grid that leaves the bounds cannot be laid out";
    // The error comes after the store: -1 pixel is already there as -20 twips, so the object keeps
    // the bad grid until the null assignment below removes it.
    EXPECT_EQ(d->coreObject()->props().scale9Grid.xmin, -20) << "and stays stored";
    EXPECT_EQ(error([&] { RS::setScale9Grid(nullptr, d, nullptr); }), "");
    EXPECT_EQ(RS::scale9Grid(nullptr, d), nullptr);
  });
}

TEST_F(DisplayRenderStateTest, OpaqueBackgroundKeepsTheColourBytes) {
  run([&] {
    DisplayObject* d = bound();
    EXPECT_EQ(RS::opaqueBackground(nullptr, d), kNullObjectAtom);
    RS::setOpaqueBackground(nullptr, d, kAtomUndefined);
    EXPECT_EQ(surface(d), nullptr);
    // The top byte 0x12 is dropped on reading, which leaves 0x345678.
    RS::setOpaqueBackground(nullptr, d, core->uintToAtom(0x12345678u));
    EXPECT_EQ(atomToInt32(RS::opaqueBackground(nullptr, d)), 0x345678);
    // Masked because only the three colour bytes are promised; the top byte of the stored value is
    // left unchecked.
    EXPECT_EQ(surface(d)->m_state.opaqueColor & 0xFFFFFFu, 0x345678u);
    EXPECT_EQ(surface(d)->m_recompute, 1) << "a rebuild is asked for";
    RS::setOpaqueBackground(nullptr, d, kAtomUndefined);
    EXPECT_EQ(RS::opaqueBackground(nullptr, d), kNullObjectAtom) << "undefined clears it";
    EXPECT_FALSE(flags(d) & player::SURFACE_OPAQUE_BACKGROUND);
  });
}

TEST_F(DisplayRenderStateTest, CacheAsBitmapMatrixIsCopiedInTwips) {
  run([&] {
    DisplayObject* d = bound();
    EXPECT_EQ(RS::cacheAsBitmapMatrix(nullptr, d), nullptr);
    ScriptObject* m = top->constructWithSignature<"nnnnnn">(top->getClassById(p::cls::Matrix), 2.0, 0.0, 0.0,
                                                            0.5, 10.56, -3.27);
    RS::setCacheAsBitmapMatrix(nullptr, d, m);
    const player::CacheAsBitmapMatrix* stored = d->coreObject()->cacheAsBitmapMatrix();
    ASSERT_NE(stored, nullptr);
    // 10.56 * 20 = 211.2 is cut to 211, and -3.27 * 20 = -65.4 to -65, towards zero.
    EXPECT_EQ(stored->matrix.tx, 211) << "times 20, truncated";
    EXPECT_EQ(stored->matrix.ty, -65);
    ScriptObject* back = RS::cacheAsBitmapMatrix(nullptr, d);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(number(back, "a"), 2);
    EXPECT_EQ(number(back, "d"), 0.5);
    // 211 / 20 = 10.55, so the 10.56 that was assigned does not survive the round trip. The scale
    // factors a and d are not in twips and come back exact.
    EXPECT_EQ(number(back, "tx"), 10.55);
    RS::setCacheAsBitmapMatrix(nullptr, d, nullptr);
    EXPECT_EQ(RS::cacheAsBitmapMatrix(nullptr, d), nullptr);
  });
}

TEST_F(DisplayRenderStateTest, TransformCopiesMatrixAndColourOnly) {
  inCore([&] {
    // Declared outside the error() lambdas because the later calls use the same objects; `source`
    // stays tied to `from` throughout.
    DisplayObject *from = nullptr, *to = nullptr;
    ScriptObject* source = nullptr;
    EXPECT_EQ(
        error([&] {
          from = bound();
          to = bound();
          from->setDisplayPropertyByIndex(DisplayObject::kX, 12);
          // A copy of the transform: one channel is changed and the whole is written back through
          // the setter.
          player::ColorTransform tint = from->coreObject()->props().colorTransform;
          tint.pairs[player::kRedChannel].multiplier = 128;
          from->coreObject()->setColorTransform(tint);
          // Blend mode and filters are set on `from` only so that the checks below can show they
          // are left behind.
          RS::setBlendMode(nullptr, from, str("multiply"));
          RS::setFilters(nullptr, from, array({filter(p::cls::BlurFilter)}));
          ClassClosure* cls = top->getClassById(p::cls::Transform);
          VTable* ivtable = cls->instanceVTable();
          // The fake gets the Transform class's own vtable and prototype, so the setter can take
          // it as a Transform while its display object is the one chosen here.
          source = pin(ScriptObject::createSized<FakeTransform>(ivtable, ivtable, cls->prototypePtr(), from));
          RS::setTransform(nullptr, to, source);
        }),
        "");
    // x = 12 pixels is 240 twips.
    EXPECT_EQ(to->coreObject()->matrix().tx, 240);
    EXPECT_EQ(to->coreObject()->props().colorTransform.pairs[player::kRedChannel].multiplier, 128);
    EXPECT_EQ(text(RS::blendMode(nullptr, to)), "normal") << "not the blend mode";
    EXPECT_EQ(surface(to), nullptr) << "nor the filters";
    EXPECT_FALSE(to->is3D());
    EXPECT_EQ(error([&] {
                // Setting z makes `from` 3D even though the value is 0. The same `source` is
                // assigned again, so the setter must read the object's present state and not one
                // saved at the first assignment.
                from->setDisplayPropertyByIndex(DisplayObject::kZ, 0);
                RS::setTransform(nullptr, to, source);
              }),
              "");
    EXPECT_TRUE(to->is3D()) << "a 3D source makes the object 3D";
    // Compares the raw bytes, so the matrix has to be copied bit for bit and not merely be close.
    EXPECT_EQ(std::memcmp(&surface(to)->m_surface3D->matrix, &surface(from)->m_surface3D->matrix,
                          sizeof(player::Matrix3D)),
              0)
        << "with its 4x4 matrix";
    EXPECT_EQ(error([&] { RS::setTransform(nullptr, to, nullptr); }), "TypeError 2007: 2007:transform||");
    // Each read builds a new Transform object, so scripts cannot rely on identity between two
    // reads.
    EXPECT_EQ(error([&] { EXPECT_NE(RS::transform(nullptr, to), RS::transform(nullptr, to)); }), "");
  });
}

// Reads give null, or false for cacheAsBitmap, and not the defaults of a bound object, which
// answers "normal" and an empty filter array.
TEST_F(DisplayRenderStateTest, AnUnboundObjectAnswersNothingAndIgnoresSetters) {
  run([&] {
    DisplayObject* d = unbound();
    EXPECT_EQ(RS::filters(nullptr, d), nullptr);
    EXPECT_EQ(RS::blendMode(nullptr, d), nullptr);
    EXPECT_FALSE(RS::cacheAsBitmap(nullptr, d));
    EXPECT_EQ(RS::opaqueBackground(nullptr, d), kNullObjectAtom);
    EXPECT_EQ(RS::scrollRect(nullptr, d), nullptr);
    EXPECT_EQ(RS::scale9Grid(nullptr, d), nullptr);
    EXPECT_EQ(RS::cacheAsBitmapMatrix(nullptr, d), nullptr);
    // The setters get valid values, so no argument error can hide the missing core object. Nothing
    // is checked afterwards: the calls pass by returning without an error or a crash.
    RS::setFilters(nullptr, d, array({filter(p::cls::BlurFilter)}));
    RS::setCacheAsBitmap(nullptr, d, true);
    RS::setOpaqueBackground(nullptr, d, core->intToAtom(5));
    RS::setScrollRect(nullptr, d, rectangle(0, 0, 1, 1));
    RS::setBlendMode(nullptr, d, str("add"));
    RS::redrawCachedSurface(d, nullptr);
    RS::clearBlendShader(d);
  });
}

}  // namespace
}  // namespace velmora::test
