// The completeness report of the builtin block: the methods still bound to
// the no-body stub (compiled and native), grouped by class, then the
// temporary generic bodies and the native classes whose C++ types are not
// written yet. Also checks that the generated bodies are the ones the tables
// call mechanical (what they do on a core: BuiltinScriptsTest.cpp).
#include "library/builtin/builtinAbc.h"
#include "library/builtin/tests/BuiltinClassTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace b = velmora::abc::builtin;
namespace m = velmora::abc::builtin::method;

namespace {

// Bodies that are complete: generated static initializers (constants
// only), constructors (only the base's), the errorID getter (one slot) and
// script initializers (classes only).
const std::set<uint32_t> kFinalMechanical = {
    19,  37,  215, 455, 460,                                   // static initializers
    36,  39,  51,  59,  65,  79, 91, 103, 155, 216, 458, 481,  // constructors
    528, 665, 763, 844, 851,
    490,                      // Error/get errorID
    482, 513, 529, 666, 852,  // script initializers
};

// Bodies written by hand ([Body] in the declarations).
const std::set<uint32_t> kWrittenBodies = {
    25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,   // Object
    40,  41,  42,  43,  44,  45,                            // Function
    52,  53,  54,  57,  58,  60,  61,  62,  63,  64,        // Namespace, Boolean
    66,  67,  68,  69,  70,  71,  74,  75,  76,  77,  78,   // Number
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,   // int
    92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102,  // uint
    104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,  // String
    115, 116, 117, 118, 119, 120, 121, 122, 137, 139, 140,  // (continued)
    141, 144, 150, 152, 153, 154,                           // (continued)
    456, 457,                                               // MethodClosure
    483, 484, 486, 487, 488,                                // Error
    491, 492, 493, 494, 495, 496, 497, 498, 499, 500, 501,  // its subclasses
    502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512,  // (continued)
    514, 515, 516, 517, 527,                                // RegExp
    459,                                                    // script 5
};

// The written bodies of Array, the typed vectors and the later classes, by
// their ranges.
std::set<uint32_t> writtenArrayAndVectorBodies() {
  std::set<uint32_t> out;
  // Both ends belong to the range, so add(x, x) adds one id, and a first above last adds nothing.
  // The loop takes every id between the two names, whatever it is, so a range holds only while all
  // the ids between its ends belong to written bodies. That is why a class is split into several
  // ranges around its natives.
  auto add = [&](uint32_t first, uint32_t last) {
    for (uint32_t i = first; i <= last; ++i) out.insert(i);
  };
  // Array takes four ranges. Its natives, such as Array_AS3_pop, Array_AS3_push and
  // Array_AS3_unshift, have their own rows in kBoundNatives instead.
  add(m::Array_cinit, m::Array_static__join);
  add(m::Array_ctor, m::Array_AS3_join);
  add(m::Array_AS3_reverse, m::Array_AS3_slice);
  add(m::Array_AS3_splice, m::Array_AS3_some);
  // The four specialisations: all but their natives.
  add(m::Vector_object_cinit, m::Vector_object_static_castToThisType);
  // Two ranges of one id each. The object vector's newThisType needs its own range, whereas in the
  // three numeric vectors the static newThisType closes the first range, which is why they go
  // through a separate loop below.
  add(m::Vector_object_ctor, m::Vector_object_ctor);
  add(m::Vector_object_newThisType, m::Vector_object_newThisType);
// The ids are separate named constants, so token pasting builds them from the class name: with P
// as Vector_int, m::P##_clamp becomes m::Vector_int_clamp. The expansion calls the local lambda
// add and so works only inside this function. The last add carries its own semicolon, which is why
// the uses have none. Natives such as push, _reverse and _spliceHelper are left to kBoundNatives.
#define PLUMO_VECTOR_WRITTEN(P)             \
  add(m::P##_AS3_toString, m::P##__concat); \
  add(m::P##_AS3_every, m::P##_AS3_map);    \
  add(m::P##_AS3_some, m::P##__splice);     \
  add(m::P##__shift, m::P##__shift);        \
  add(m::P##_clamp, m::P##_AS3_filter);     \
  add(m::P##_AS3_reverse, m::P##_AS3_lastIndexOf);
  PLUMO_VECTOR_WRITTEN(Vector_object)
  for (auto [cinit, newThisType, ctor] :
       {std::tuple{m::Vector_int_cinit, m::Vector_int_static_newThisType, m::Vector_int_ctor},
        {m::Vector_uint_cinit, m::Vector_uint_static_newThisType, m::Vector_uint_ctor},
        {m::Vector_double_cinit, m::Vector_double_static_newThisType, m::Vector_double_ctor}}) {
    // The tuple members are all plain ids, so their order matters: the first two are the ends of
    // one range and the third is the constructor. Swapping two of them would still compile but
    // would mark the wrong ids as written.
    add(cinit, newThisType);
    add(ctor, ctor);
  }
  PLUMO_VECTOR_WRITTEN(Vector_int)
  PLUMO_VECTOR_WRITTEN(Vector_uint)
  PLUMO_VECTOR_WRITTEN(Vector_double)
#undef PLUMO_VECTOR_WRITTEN
  // XML, XMLList and QName: initializers, prototype functions, compiled AS3 methods.
  add(m::XML_cinit, m::XML_closure_toXMLString);
  // Only the compiled static helpers belong here. The accessors of the single settings, such as
  // XML_static_get_prettyIndent, are natives and stand in kBoundNatives.
  add(m::XML_static_AS3_settings, m::XML_static_AS3_defaultSettings);
  // These compiled methods are scattered among the natives of their classes, so each is added as a
  // range of one. A wider range, say from XML_AS3_length to XML_AS3_valueOf, could take natives in
  // as well.
  for (uint32_t i : {m::XML_AS3_length, m::XML_AS3_namespace, m::XML_AS3_valueOf, m::XMLList_AS3_valueOf,
                     m::XMLList_AS3_namespace, m::QName_AS3_valueOf, m::QName_AS3_toString})
    add(i, i);
  add(m::XMLList_cinit, m::XMLList_closure_toXMLString);
  add(m::QName_cinit, m::QName_closure_toString);
  // describeType and its helpers.
  add(m::describeType, m::describeParams);
  // Date: all but its natives.
  add(m::Date_cinit, m::Date_closure_setUTCMilliseconds);
  // Date's AS3 methods take two ranges, because getters such as Date_AS3_getUTCFullYear and
  // Date_AS3_getTime are natives and are listed in kBoundNatives.
  add(m::Date_AS3_setTime, m::Date_AS3_toUTCString);
  add(m::Date_AS3_setFullYear, m::Date_get_dayUTC);
  return out;
}
// Built once at static initialisation from the id constants alone, so it does not depend on the
// other sets being ready.
const std::set<uint32_t> kWrittenArrayAndVectorBodies = writtenArrayAndVectorBodies();

// The natives whose handlers are written: entered through their thunks.
const std::set<uint32_t> kBoundNatives = {
    m::parseFloat,
    m::parseInt,
    m::isFinite,
    m::isNaN,
    m::isXMLName,
    m::getQualifiedClassName,
    m::getQualifiedSuperclassName,
    // type description
    m::describeTypeJSON,
    m::escape,
    m::unescape,
    m::encodeURI,
    m::encodeURIComponent,
    m::decodeURI,
    m::decodeURIComponent,
    m::Object_static__hasOwnProperty,
    m::Object_static__propertyIsEnumerable,
    m::Object_static__setPropertyIsEnumerable,
    m::Object_static__isPrototypeOf,
    m::Object_static__toString,
    m::Class_get_prototype,
    m::Function_get_prototype,
    m::Function_set_prototype,
    m::Function_get_length,
    m::Function_AS3_call,
    m::Function_AS3_apply,
    m::Namespace_get_prefix,
    m::Namespace_get_uri,
    m::Number_static__numberToString,
    m::Number_static__convert,
    m::Math_static__min,
    m::Math_static__max,
    m::Math_static_abs,
    m::Math_static_acos,
    m::Math_static_asin,
    m::Math_static_atan,
    m::Math_static_ceil,
    m::Math_static_cos,
    m::Math_static_exp,
    m::Math_static_floor,
    m::Math_static_log,
    m::Math_static_round,
    m::Math_static_sin,
    m::Math_static_sqrt,
    m::Math_static_tan,
    m::Math_static_atan2,
    m::Math_static_pow,
    m::Math_static_max,
    m::Math_static_min,
    m::Math_static_random,
    m::Error_static_getErrorMessage,
    m::Error_getStackTrace,
    // Date: parse, UTC, valueOf, _toString, _setTime, _get, the getters and setters.
    m::Date_static_parse,
    m::Date_static_UTC,
    m::Date_AS3_valueOf,
    m::Date__toString,
    m::Date__setTime,
    m::Date__get,
    m::Date_AS3_getUTCFullYear,
    m::Date_AS3_getUTCMonth,
    m::Date_AS3_getUTCDate,
    m::Date_AS3_getUTCDay,
    m::Date_AS3_getUTCHours,
    m::Date_AS3_getUTCMinutes,
    m::Date_AS3_getUTCSeconds,
    m::Date_AS3_getUTCMilliseconds,
    m::Date_AS3_getFullYear,
    m::Date_AS3_getMonth,
    m::Date_AS3_getDate,
    m::Date_AS3_getDay,
    m::Date_AS3_getHours,
    m::Date_AS3_getMinutes,
    m::Date_AS3_getSeconds,
    m::Date_AS3_getMilliseconds,
    m::Date_AS3_getTimezoneOffset,
    m::Date_AS3_getTime,
    m::Date__setFullYear,
    m::Date__setMonth,
    m::Date__setDate,
    m::Date__setHours,
    m::Date__setMinutes,
    m::Date__setSeconds,
    m::Date__setMilliseconds,
    m::Date__setUTCFullYear,
    m::Date__setUTCMonth,
    m::Date__setUTCDate,
    m::Date__setUTCHours,
    m::Date__setUTCMinutes,
    m::Date__setUTCSeconds,
    m::Date__setUTCMilliseconds,
    // Array
    m::Array_static__pop,
    m::Array_static__reverse,
    m::Array_static__concat,
    m::Array_static__shift,
    m::Array_static__slice,
    m::Array_static__unshift,
    m::Array_static__splice,
    m::Array_static__sort,
    m::Array_static__sortOn,
    m::Array_static__indexOf,
    m::Array_static__lastIndexOf,
    m::Array_static__every,
    m::Array_static__filter,
    m::Array_static__forEach,
    m::Array_static__map,
    m::Array_static__some,
    m::Array_get_length,
    m::Array_set_length,
    m::Array_AS3_pop,
    m::Array_AS3_push,
    m::Array_AS3_unshift,
    // The XML settings and the QName accessors.
    m::XML_static_get_ignoreComments,
    m::XML_static_set_ignoreComments,
    m::XML_static_get_ignoreProcessingInstructions,
    m::XML_static_set_ignoreProcessingInstructions,
    m::XML_static_get_ignoreWhitespace,
    m::XML_static_set_ignoreWhitespace,
    m::XML_static_get_prettyPrinting,
    m::XML_static_set_prettyPrinting,
    m::XML_static_get_prettyIndent,
    m::XML_static_set_prettyIndent,
    m::QName_get_localName,
    m::QName_get_uri,
    // XML and XMLList: every native of the two classes.
    m::XML_AS3_toString,
    m::XML_AS3_hasOwnProperty,
    m::XML_AS3_propertyIsEnumerable,
    m::XML_AS3_addNamespace,
    m::XML_AS3_appendChild,
    m::XML_AS3_attribute,
    m::XML_AS3_attributes,
    m::XML_AS3_child,
    m::XML_AS3_childIndex,
    m::XML_AS3_children,
    m::XML_AS3_comments,
    m::XML_AS3_contains,
    m::XML_AS3_copy,
    m::XML_AS3_descendants,
    m::XML_AS3_elements,
    m::XML_AS3_hasComplexContent,
    m::XML_AS3_hasSimpleContent,
    m::XML_AS3_inScopeNamespaces,
    m::XML_AS3_insertChildAfter,
    m::XML_AS3_insertChildBefore,
    m::XML_AS3_localName,
    m::XML_AS3_name,
    m::XML__namespace,
    m::XML_AS3_namespaceDeclarations,
    m::XML_AS3_nodeKind,
    m::XML_AS3_normalize,
    m::XML_AS3_parent,
    m::XML_AS3_processingInstructions,
    m::XML_AS3_prependChild,
    m::XML_AS3_removeNamespace,
    m::XML_AS3_replace,
    m::XML_AS3_setChildren,
    m::XML_AS3_setLocalName,
    m::XML_AS3_setName,
    m::XML_AS3_setNamespace,
    m::XML_AS3_text,
    m::XML_AS3_toXMLString,
    m::XML_AS3_notification,
    m::XML_AS3_setNotification,
    m::XMLList_AS3_toString,
    m::XMLList_AS3_hasOwnProperty,
    m::XMLList_AS3_propertyIsEnumerable,
    m::XMLList_AS3_attribute,
    m::XMLList_AS3_attributes,
    m::XMLList_AS3_child,
    m::XMLList_AS3_children,
    m::XMLList_AS3_comments,
    m::XMLList_AS3_contains,
    m::XMLList_AS3_copy,
    m::XMLList_AS3_descendants,
    m::XMLList_AS3_elements,
    m::XMLList_AS3_hasComplexContent,
    m::XMLList_AS3_hasSimpleContent,
    m::XMLList_AS3_length,
    m::XMLList_AS3_name,
    m::XMLList_AS3_normalize,
    m::XMLList_AS3_parent,
    m::XMLList_AS3_processingInstructions,
    m::XMLList_AS3_text,
    m::XMLList_AS3_toXMLString,
    m::XMLList_AS3_addNamespace,
    m::XMLList_AS3_appendChild,
    m::XMLList_AS3_childIndex,
    m::XMLList_AS3_inScopeNamespaces,
    m::XMLList_AS3_insertChildAfter,
    m::XMLList_AS3_insertChildBefore,
    m::XMLList_AS3_nodeKind,
    m::XMLList__namespace,
    m::XMLList_AS3_localName,
    m::XMLList_AS3_namespaceDeclarations,
    m::XMLList_AS3_prependChild,
    m::XMLList_AS3_removeNamespace,
    m::XMLList_AS3_replace,
    m::XMLList_AS3_setChildren,
    m::XMLList_AS3_setLocalName,
    m::XMLList_AS3_setName,
    m::XMLList_AS3_setNamespace,
    // String and RegExp
    m::String_static_AS3_fromCharCode,
    m::String_static__match,
    m::String_static__replace,
    m::String_static__search,
    m::String_static__split,
    m::String_get_length,
    m::String__indexOf,
    m::String_AS3_indexOf,
    m::String__lastIndexOf,
    m::String_AS3_lastIndexOf,
    m::String__charAt,
    m::String_AS3_charAt,
    m::String__charCodeAt,
    m::String_AS3_charCodeAt,
    m::String_AS3_localeCompare,
    m::String__slice,
    m::String_AS3_slice,
    m::String__substring,
    m::String_AS3_substring,
    m::String__substr,
    m::String_AS3_substr,
    m::String_AS3_toLowerCase,
    m::String_AS3_toUpperCase,
    m::RegExp_get_source,
    m::RegExp_get_global,
    m::RegExp_get_ignoreCase,
    m::RegExp_get_multiline,
    m::RegExp_get_lastIndex,
    m::RegExp_set_lastIndex,
    m::RegExp_get_dotall,
    m::RegExp_get_extended,
    m::RegExp_AS3_exec,
    // The vectors: every native of the four specialised classes.
    m::Vector_object_static__every,
    m::Vector_object_static__forEach,
    m::Vector_object_static__some,
    m::Vector_object_static__sort,
    m::Vector_object_set_type,
    m::Vector_object_get_type,
    m::Vector_object_get_length,
    m::Vector_object_set_length,
    m::Vector_object_set_fixed,
    m::Vector_object_get_fixed,
    m::Vector_object_AS3_push,
    m::Vector_object__reverse,
    m::Vector_object__spliceHelper,
    m::Vector_object_AS3_unshift,
    m::Vector_object__filter,
    m::Vector_object__map,
    m::Vector_object_AS3_pop,
    m::Vector_int_static__every,
    m::Vector_int_static__forEach,
    m::Vector_int_static__some,
    m::Vector_int_static__sort,
    m::Vector_int_get_length,
    m::Vector_int_set_length,
    m::Vector_int_set_fixed,
    m::Vector_int_get_fixed,
    m::Vector_int_AS3_push,
    m::Vector_int__reverse,
    m::Vector_int__spliceHelper,
    m::Vector_int_AS3_unshift,
    m::Vector_int__filter,
    m::Vector_int__map,
    m::Vector_int_AS3_pop,
    m::Vector_uint_static__every,
    m::Vector_uint_static__forEach,
    m::Vector_uint_static__some,
    m::Vector_uint_static__sort,
    m::Vector_uint_get_length,
    m::Vector_uint_set_length,
    m::Vector_uint_set_fixed,
    m::Vector_uint_get_fixed,
    m::Vector_uint_AS3_push,
    m::Vector_uint__reverse,
    m::Vector_uint__spliceHelper,
    m::Vector_uint_AS3_unshift,
    m::Vector_uint__filter,
    m::Vector_uint__map,
    m::Vector_uint_AS3_pop,
    m::Vector_double_static__every,
    m::Vector_double_static__forEach,
    m::Vector_double_static__some,
    m::Vector_double_static__sort,
    m::Vector_double_get_length,
    m::Vector_double_set_length,
    m::Vector_double_set_fixed,
    m::Vector_double_get_fixed,
    m::Vector_double_AS3_push,
    m::Vector_double__reverse,
    m::Vector_double__spliceHelper,
    m::Vector_double_AS3_unshift,
    m::Vector_double__filter,
    m::Vector_double__map,
    m::Vector_double_AS3_pop,
};

// Classes whose native class-object types are not written yet (Number): their
// class objects are plain ClassClosures until then.
const std::set<uint32_t> kPendingClasses = {};

// Collects the ids of the native table, bound or not. Being a set, it also drops repeated ids,
// which the count check in the second test relies on.
std::set<uint32_t> nativeIds() {
  std::set<uint32_t> out;
  // The table is walked without a length: an entry with a negative methodId ends it. The test
  // comes before the cast, so a negative id never turns into a huge unsigned one.
  for (const velmora::AotNativeMethodEntry* n = b::kNativeMethods; n->methodId >= 0; ++n)
    out.insert(uint32_t(n->methodId));
  return out;
}

// Names the heading under which a method is reported. The script functions at the low end of the
// numbering are decided by id alone, then the class table is asked, and what no class claims is
// taken to be a script initializer. An id beyond the last method would therefore also land in that
// last group.
std::string groupOf(uint32_t method) {
  if (method <= velmora::test::kLastScriptFunction) return "script 5 functions";
  if (const velmora::test::BuiltinClassRow* c = velmora::test::classOfMethod(method)) return c->name;
  return "script initializers";
}

// Formats one indented row, for example "  #25 " followed by the method's name. The id indexes
// methodNames without a check, so it must be a method of the block. The first test searches the
// report for the text "(native)", so the mark here and the search there must stay the same.
std::string line(uint32_t method, bool native) {
  return "  #" + std::to_string(method) + " " + b::kDescriptor.methodNames[method] +
         (native ? " (native)" : "") + "\n";
}

// The report: one heading per group in method order, then the two lists.
std::string completenessReport() {
  // Fetched once before the loop, so that marking a row is a set lookup and not another walk over
  // the native table.
  std::set<uint32_t> natives = nativeIds();
  std::string out = "methods without a body, by class:\n";
  std::string group;
  for (uint32_t i : velmora::aotMethodsWithoutBody(b::kDescriptor, b::kNativeMethods)) {
    // A heading is written only when the group differs from that of the row before. Groups in the
    // order A, A, B, A thus give three headings, with A appearing twice; rows are never gathered
    // from different places in the numbering.
    if (groupOf(i) != group) {
      group = groupOf(i);
      out += group + ":\n";
    }
    out += line(i, natives.count(i) != 0);
  }
  out += "temporary generic bodies:\n";
  // No row is marked native here, as temporary bodies are compiled ones; the first test checks
  // that with isCompiled.
  for (uint32_t i : b::kTemporaryBodies) out += line(i, false);
  out += "native classes whose C++ types are not written yet:\n";
  // The class id is used directly as an index into builtinClasses(), so that table has to be in
  // class id order and cover each pending id.
  for (uint32_t c : b::kPendingNativeClasses)
    out += "  class " + std::to_string(c) + " " + velmora::test::builtinClasses()[c].name + "\n";
  // The three main headings are written even when their lists are empty, so a finished block still
  // gives three lines, which the first test compares word for word.
  return out;
}

}  // namespace

// Works by elimination: an id found in none of the five sets is expected on the no-body stub, and
// the result must equal what the tables report. The check bites both ways. A method that gets a
// body but no place in a set stays in expected and fails, and so does one placed in a set while
// still bound to the stub.
TEST(CompletenessReport, ListsUnwrittenMethodsByClassAndTemporaryBodiesApart) {
  std::string report = completenessReport();
  // Printed before the first check, so the log shows the full list of methods even when a
  // comparison below fails.
  std::cout << report;

  std::set<uint32_t> temporary(b::kTemporaryBodies.begin(), b::kTemporaryBodies.end());
  // The same query the report makes, taken again as ids so that the comparison does not have to
  // read them back from text.
  std::vector<uint32_t> listed = velmora::aotMethodsWithoutBody(b::kDescriptor, b::kNativeMethods);
  std::set<uint32_t> expected;
  // Id 19, for instance, is skipped because kFinalMechanical has it, and id 25 because
  // kWrittenBodies has it. Only an id that fails all five lookups is inserted.
  for (uint32_t i = 0; i < velmora::test::kMethodCount; ++i)
    if (!kFinalMechanical.count(i) && !kWrittenBodies.count(i) && !kWrittenArrayAndVectorBodies.count(i) &&
        !temporary.count(i) && !kBoundNatives.count(i))
      expected.insert(i);
  // Both sides are sets, so neither the order of the listed ids nor a repeated one affects the
  // result.
  EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), expected)
      << "every method but the generated ones and the written natives is bound to the no-body stub";

  // A temporary body has to be apart from the complete ones, belong to a class, be its static
  // initializer or constructor, and be compiled. With no temporary bodies the loop does not run.
  for (uint32_t i : temporary) {
    EXPECT_FALSE(kFinalMechanical.count(i) || kWrittenBodies.count(i) ||
                 kWrittenArrayAndVectorBodies.count(i))
        << "#" << i << " is complete, not temporary";
    const velmora::test::BuiltinClassRow* c = velmora::test::classOfMethod(i);
    // ASSERT leaves the test when the lookup gives null, which the next line needs because it
    // reads through c.
    ASSERT_NE(c, nullptr) << "#" << i;
    EXPECT_TRUE(i == c->cinit || i == c->ctor) << "#" << i << ": only static initializers and constructors";
    EXPECT_TRUE(b::kDescriptor.methodTable.isCompiled(i)) << "#" << i << " has a body a core can run";
  }
  // Every method of the block has its body: the report lists nothing.
  EXPECT_EQ(report,
            "methods without a body, by class:\ntemporary generic bodies:\n"
            "native classes whose C++ types are not written yet:\n");
  // Natives are marked in the list while any lacks its handler.
  const std::set<uint32_t> natives = nativeIds();
  // True as soon as one native id is absent from kBoundNatives.
  const bool nativeUnbound =
      std::any_of(natives.begin(), natives.end(), [](uint32_t id) { return !kBoundNatives.count(id); });
  // The two sides must agree. As the report is expected to hold headings only, find gives npos and
  // the left side is false, so each native id has to be in kBoundNatives for this to pass.
  EXPECT_EQ(report.find("(native)") != std::string::npos, nativeUnbound);
}

// Checks the native tables entry by entry against the hand-kept sets, including the end markers
// and the agreement between an entry's position and its id.
TEST(CompletenessReport, NativesWithoutHandlersAndPendingClassesHaveEmptyEntries) {
  std::set<uint32_t> natives = nativeIds();
  // The set holds distinct ids, so this fails on a repeated id as well as on a missing or extra
  // entry: two rows with the same id would count as one.
  EXPECT_EQ(natives.size(), velmora::test::kNativeCount);
  // Catches an id in kBoundNatives that is not native at all, which the table loop below would
  // never visit.
  for (uint32_t id : kBoundNatives) EXPECT_TRUE(natives.count(id)) << "#" << id << " is a native";
  for (const velmora::AotNativeMethodEntry* n = b::kNativeMethods; n->methodId >= 0; ++n) {
    const bool bound = kBoundNatives.count(uint32_t(n->methodId)) != 0;
    // Holds in both directions: a listed native must have a thunk of its own, and an unlisted one
    // must still point at the stub.
    EXPECT_EQ(n->thunk != &velmora::aotNoBodyAdapter, bound) << "native #" << n->methodId;
    // Needed beside the check above, because a null thunk also differs from the stub and would
    // pass there as bound.
    EXPECT_NE(n->thunk, nullptr) << "native #" << n->methodId;
    // A native is entered through its thunk, so the method table must not offer a compiled body
    // for the same id.
    EXPECT_FALSE(b::kDescriptor.methodTable.isCompiled(uint32_t(n->methodId))) << "native #" << n->methodId;
  }
  EXPECT_EQ(std::set<uint32_t>(b::kPendingNativeClasses.begin(), b::kPendingNativeClasses.end()),
            kPendingClasses);
  // Class entries are found by position, so entry c must carry class id c. The cast is there
  // because classId is signed, which leaves room for the negative end marker.
  for (uint32_t c = 0; c < b::kClassCount; ++c) {
    const velmora::AotNativeClassEntry& e = b::kNativeClasses[c];
    EXPECT_EQ(e.classId, int32_t(c));
    const bool pending = kPendingClasses.count(c) != 0;
    // While kPendingClasses is empty, each class needs both a creator and a nonzero size. A class
    // put into that set would need the opposite on both counts, so a half-filled entry fails
    // either way.
    EXPECT_EQ(e.creator == nullptr, pending) << "class " << c;
    EXPECT_EQ(e.classSize == 0, pending) << "class " << c << ": an empty entry until its types exist";
  }
  // Reads one entry past the last class, so the table must have kClassCount + 1 entries, the last
  // with id -1 as its end marker.
  EXPECT_EQ(b::kNativeClasses[b::kClassCount].classId, -1);
}

// Compares presence with identity for each method id, so it fails if throwError loses its
// initializer and also if another method gains one.
TEST(GeneratedBodies, OnlyThrowErrorHasAnActivationInitializer) {
  // Only throwError's activation has slots to initialise.
  for (uint32_t i = 0; i < velmora::test::kMethodCount; ++i)
    EXPECT_EQ(b::kDescriptor.activationInitTable.find(i) != nullptr, i == m::Error_static_throwError)
        << "#" << i;
}
