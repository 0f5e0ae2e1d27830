// The filter classes on a player core: BitmapFilter refuses instances, every
// concrete class makes its native instance with a default record, records
// become script filters of the right class with their state, and the
// filters conversions keep script filters and list records apart.
#include "binding/filters/BitmapFilterClasses.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Filters here are created from a class id with no arguments, so they carry the defaults the
// script constructors declare.
class BitmapFilterClassesTest : public test::EventTest {
 protected:
  // The dynamic_cast yields nullptr for an object that is no BitmapFilterObject, so callers check
  // the result before using it.
  BitmapFilterObject* construct(uint32_t classId) {
    return dynamic_cast<BitmapFilterObject*>(top->constructWithSignature(top->getClassById(classId)));
  }
  std::string className(ScriptObject* o) { return test::text(o->traits()->name()); }
};

TEST_F(BitmapFilterClassesTest, BitmapFilterItselfCannotBeConstructed) {
  inCore([&] {
    // The expected text is the error's class and id, then the message: the id again and the
    // qualified name of the refused class.
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::BitmapFilter)); }),
              "ArgumentError 2012: 2012:plumo.filters::BitmapFilter");
  });
}

TEST_F(BitmapFilterClassesTest, EachClassMakesItsInstanceWithItsKind) {
  // Pairs a script class id with the kind its native record must report; the loop checks the
  // object, its record and the record's class id against one row.
  const struct {
    uint32_t classId;
    int32_t kind;
  } cases[] = {
      {p::cls::DropShadowFilter, render::kDropShadowKind},
      {p::cls::BlurFilter, render::kBlurKind},
      {p::cls::GlowFilter, render::kGlowKind},
      {p::cls::BevelFilter, render::kBevelKind},
      {p::cls::GradientGlowFilter, render::kGradientGlowKind},
      {p::cls::ConvolutionFilter, render::kConvolutionKind},
      {p::cls::ColorMatrixFilter, render::kColorMatrixKind},
      {p::cls::GradientBevelFilter, render::kGradientBevelKind},
      {p::cls::DisplacementMapFilter, render::kDisplacementMapKind},
      {p::cls::ShaderFilter, render::kShaderKind},
  };
  run([&] {
    for (const auto& c : cases) {
      BitmapFilterObject* f = construct(c.classId);
      ASSERT_NE(f, nullptr) << c.classId;
      // Roots the local pointer's own storage. The forced collection comes next, and the checks
      // after it read the object and its record, which must have survived.
      gc::GCRoot keep(gc, &f, sizeof f);
      gc->collect(true);
      EXPECT_EQ(f->filterType(), c.kind) << c.classId;
      EXPECT_EQ(f->surfaceFilter()->typeId(), c.kind) << c.classId;
      EXPECT_EQ(f->surfaceFilter()->playerClassId(), int32_t(c.classId)) << "the record names its class";
    }
    auto* glow = dynamic_cast<GlowFilterObject*>(construct(p::cls::GlowFilter));
    ASSERT_NE(glow, nullptr);
    // Addresses are compared because a GlowFilterObject also passes as a DropShadowFilterObject;
    // comparing values could not tell which record is returned.
    EXPECT_EQ(glow->surfaceFilter(), &glow->record()) << "its own record, not the drop-shadow part's";
    auto* shader = dynamic_cast<ShaderFilterObject*>(construct(p::cls::ShaderFilter));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->shader(), nullptr);
    EXPECT_EQ(shader->record().owner, static_cast<void*>(core));
  });
}

TEST_F(BitmapFilterClassesTest, ARecordBecomesAScriptFilterOfItsClassWithItsState) {
  run([&] {
    render::BlurFilter blur;
    blur.blurX = 20;
    blur.quality = 3;
    auto* b = dynamic_cast<BlurFilterObject*>(createScriptObject(blur, top));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->record().blurX, 20);
    EXPECT_EQ(b->record().blurY, 4) << "untouched fields as the record holds them";
    EXPECT_EQ(b->record().quality, 3);

    // Both classes share one record type and one native object type, so the cast cannot tell them
    // apart. The flag given to the record picks the class, and the traits name proves the choice.
    for (bool bevel : {false, true}) {
      render::GradientGlowAndBevelFilter g(bevel);
      g.numColors = 2;
      g.colors[1] = 0x80FF0000u;
      g.ratios[1] = 255;
      g.distance = 7;
      auto* o = dynamic_cast<GradientGlowAndBevelFilterObject*>(createScriptObject(g, top));
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(className(o), bevel ? "GradientBevelFilter" : "GradientGlowFilter");
      EXPECT_EQ(o->record().isBevel, bevel ? 1 : 0);
      EXPECT_EQ(o->record().numColors, 2);
      EXPECT_EQ(o->record().colors[1], 0x80FF0000u);
      EXPECT_EQ(o->record().distance, 7);
    }

    render::ConvolutionFilter c;
    // The shape comes first because it sizes the matrix: 2 by 1 gives two entries, so matrix[1] is
    // the last one.
    c.setMatrixShape(2, 1);
    c.matrix[1] = 5.0f;
    c.divisor = 2.0f;
    auto* co = dynamic_cast<ConvolutionFilterObject*>(createScriptObject(c, top));
    ASSERT_NE(co, nullptr);
    // Equal contents at a different address: the script filter can change its matrix without
    // touching the record it was made from.
    EXPECT_TRUE(co->record().equals(c));
    EXPECT_NE(co->record().matrix.get(), c.matrix.get()) << "a copy of the entries of its own";
  });
}

TEST_F(BitmapFilterClassesTest, AssignedFiltersAreClonesAndReadBackAsNewObjects) {
  run([&] {
    auto* blur = dynamic_cast<BlurFilterObject*>(construct(p::cls::BlurFilter));
    ASSERT_NE(blur, nullptr);
    gc::GCRoot keepBlur(gc, &blur, sizeof blur);
    ArrayObject* twice = top->arrayClass()->newArray(2);
    gc::GCRoot keepArray(gc, &twice, sizeof twice);
    // The same object fills both slots, so two distinct records can only come from cloning per
    // element, not per filter.
    const Atom both[] = {blur->asAtom(), blur->asAtom()};
    twice->push(both, 2);

    render::SurfaceFilterList list;
    setFilterRecords(top, list, twice);
    ASSERT_EQ(list.count(), 2);
    EXPECT_NE(list.head(), list.tail()) << "one filter twice gives two records";
    EXPECT_NE(list.head(), blur->surfaceFilter());
    // Changes the script filter after the assignment. The list's clone still reads 4, the default
    // blurX the filter had when it was assigned.
    blur->record().blurX = 20;
    EXPECT_EQ(static_cast<render::BlurFilter*>(list.head())->blurX, 4)
        << "a later change stays in the filter";

    ArrayObject* first = filterArrayOf(top, list);
    gc::GCRoot keepFirst(gc, &first, sizeof first);
    ArrayObject* second = filterArrayOf(top, list);
    ASSERT_EQ(first->getLength(), 2u);
    // The atoms of two objects differ when the objects do, so this compares identity; the equals
    // check further down compares state.
    const Atom a = first->getUintProperty(0), b = second->getUintProperty(0);
    EXPECT_NE(a, b) << "every read makes new objects";
    auto* read = dynamic_cast<BlurFilterObject*>(static_cast<ScriptObject*>(atomPtr(a)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->record().blurX, 4) << "the value assigned, not the later one";
    EXPECT_TRUE(read->surfaceFilter()->equals(*static_cast<BlurFilterObject*>(atomPtr(b))->surfaceFilter()));

    // A null array is accepted and empties the list, which held two records until now.
    setFilterRecords(top, list, nullptr);
    EXPECT_EQ(list.count(), 0) << "null removes every filter";
  });
}

TEST_F(BitmapFilterClassesTest, ANonFilterElementIsRefusedAfterTheClonesBeforeIt) {
  inCore([&] {
    render::SurfaceFilterList list;
    // Elements are handled in order: the first blur is cloned into the list, the integer 1 raises
    // the error, and the third element is not reached. The list is not rolled back, hence the
    // count of 1.
    ASSERT_EQ(error([&] {
                auto* blur = construct(p::cls::BlurFilter);
                ArrayObject* mixed = top->arrayClass()->newArray(3);
                const Atom items[] = {blur->asAtom(), core->intToAtom(1), blur->asAtom()};
                mixed->push(items, 3);
                setFilterRecords(top, list, mixed);
              }),
              "ArgumentError 2005: 2005:0");
    EXPECT_EQ(list.count(), 1);
  });
}

}  // namespace
}  // namespace velmora
