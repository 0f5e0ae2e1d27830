// The numbers of the builtin block against the library's reference tables:
// every method number (class by class, in the tables' order), the class
// numbers, the script initializers, the global slot ids of script 5 and the
// activation of throwError, all read from the generated header.
#include "library/builtin/builtinAbc.h"
#include "library/builtin/tests/BuiltinClassTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace b = velmora::abc::builtin;
namespace m = velmora::abc::builtin::method;
using velmora::test::builtinClasses;

namespace {

struct Named {
  const char* name;
  uint32_t actual;
};

// A run of methods that the tables number consecutively from `first`.
struct MethodRun {
  uint32_t first;
  std::vector<Named> methods;
};

#define M(x) \
  Named { #x, m::x }

// Members of the four vector specialisations after their static initializer
// and prototype functions, in the order the vector table gives.
#define VECTOR_PROTOTYPE(V)                                                                           \
  M(V##_closure_toString), M(V##_closure_toLocaleString), M(V##_closure_join), M(V##_closure_concat), \
      M(V##_closure_every), M(V##_closure_filter), M(V##_closure_forEach), M(V##_closure_indexOf),    \
      M(V##_closure_lastIndexOf), M(V##_closure_map), M(V##_closure_pop), M(V##_closure_push),        \
      M(V##_closure_reverse), M(V##_closure_shift), M(V##_closure_slice), M(V##_closure_some),        \
      M(V##_closure_sort), M(V##_closure_splice), M(V##_closure_unshift)
#define VECTOR_STATICS(V) \
  M(V##_static__every), M(V##_static__forEach), M(V##_static__some), M(V##_static__sort)
#define VECTOR_INSTANCE(V)                                                                                \
  M(V##_get_length), M(V##_set_length), M(V##_set_fixed), M(V##_get_fixed), M(V##_AS3_toString),          \
      M(V##_AS3_toLocaleString), M(V##_AS3_join), M(V##__concat), M(V##_AS3_every), M(V##_AS3_forEach),   \
      M(V##_AS3_map), M(V##_AS3_push), M(V##__reverse), M(V##_AS3_some), M(V##__slice), M(V##__splice),   \
      M(V##__spliceHelper), M(V##__shift), M(V##_AS3_unshift), M(V##__filter), M(V##__map), M(V##_clamp), \
      M(V##_AS3_concat), M(V##_AS3_filter), M(V##_AS3_pop), M(V##_AS3_reverse), M(V##_AS3_shift),         \
      M(V##_AS3_slice), M(V##_AS3_sort), M(V##_AS3_splice), M(V##_AS3_indexOf), M(V##_AS3_lastIndexOf)
#define NUMERIC_VECTOR(V, first)                                                                  \
  MethodRun {                                                                                     \
    first, {                                                                                      \
      M(V##_cinit), VECTOR_PROTOTYPE(V), M(V##_static_castToThisType), M(V##_static_newThisType), \
          VECTOR_STATICS(V), M(V##_ctor), VECTOR_INSTANCE(V)                                      \
    }                                                                                             \
  }
#define ERROR_SUBCLASS(E, first)         \
  MethodRun {                            \
    first, { M(E##_cinit), M(E##_ctor) } \
  }

#define DATE_FIELDS(prefix, suffix)                                                                         \
  M(prefix##FullYear##suffix), M(prefix##Month##suffix), M(prefix##Date##suffix), M(prefix##Hours##suffix), \
      M(prefix##Minutes##suffix), M(prefix##Seconds##suffix), M(prefix##Milliseconds##suffix)
#define DATE_GETTERS(prefix)                                                                          \
  M(prefix##getUTCFullYear), M(prefix##getUTCMonth), M(prefix##getUTCDate), M(prefix##getUTCDay),     \
      M(prefix##getUTCHours), M(prefix##getUTCMinutes), M(prefix##getUTCSeconds),                     \
      M(prefix##getUTCMilliseconds), M(prefix##getFullYear), M(prefix##getMonth), M(prefix##getDate), \
      M(prefix##getDay), M(prefix##getHours), M(prefix##getMinutes), M(prefix##getSeconds),           \
      M(prefix##getMilliseconds), M(prefix##getTimezoneOffset), M(prefix##getTime)
#define DATE_TEXTS(prefix)                                                     \
  M(prefix##toDateString), M(prefix##toTimeString), M(prefix##toLocaleString), \
      M(prefix##toLocaleDateString), M(prefix##toLocaleTimeString), M(prefix##toUTCString)
#define DATE_ACCESSOR(a) M(Date_get_##a), M(Date_set_##a)

// The E4X prototype functions, in the order both classes create them.
#define E4X_PROTOTYPE(C)                                                                                     \
  M(C##_closure_hasOwnProperty), M(C##_closure_propertyIsEnumerable), M(C##_closure_toString),               \
      M(C##_closure_addNamespace), M(C##_closure_appendChild), M(C##_closure_attribute),                     \
      M(C##_closure_attributes), M(C##_closure_child), M(C##_closure_childIndex), M(C##_closure_children),   \
      M(C##_closure_comments), M(C##_closure_contains), M(C##_closure_copy), M(C##_closure_descendants),     \
      M(C##_closure_elements), M(C##_closure_hasComplexContent), M(C##_closure_hasSimpleContent),            \
      M(C##_closure_inScopeNamespaces), M(C##_closure_insertChildAfter), M(C##_closure_insertChildBefore),   \
      M(C##_closure_length), M(C##_closure_localName), M(C##_closure_name), M(C##_closure_namespace),        \
      M(C##_closure_namespaceDeclarations), M(C##_closure_nodeKind), M(C##_closure_normalize),               \
      M(C##_closure_parent), M(C##_closure_processingInstructions), M(C##_closure_prependChild),             \
      M(C##_closure_removeNamespace), M(C##_closure_replace), M(C##_closure_setChildren),                    \
      M(C##_closure_setLocalName), M(C##_closure_setName), M(C##_closure_setNamespace), M(C##_closure_text), \
      M(C##_closure_toXMLString)

const std::vector<MethodRun>& methodRuns() {
  static const std::vector<MethodRun> runs = {
      // Script 5's global functions.
      {0,
       {M(getQualifiedSuperclassName), M(getQualifiedClassName), M(describeType), M(describeTraits),
        M(finish), M(describeMetadata), M(describeParams), M(describeTypeJSON), M(isXMLName), M(unescape),
        M(escape), M(parseFloat), M(parseInt), M(isFinite), M(isNaN), M(encodeURIComponent), M(encodeURI),
        M(decodeURIComponent), M(decodeURI)}},
      {19,
       {M(Object_cinit), M(Object_static__hasOwnProperty), M(Object_static__propertyIsEnumerable),
        M(Object_static__setPropertyIsEnumerable), M(Object_static__isPrototypeOf),
        M(Object_static__toString), M(Object_static__dontEnumPrototype), M(Object_closure_hasOwnProperty),
        M(Object_closure_propertyIsEnumerable), M(Object_closure_setPropertyIsEnumerable),
        M(Object_closure_isPrototypeOf), M(Object_closure_toString), M(Object_closure_valueOf),
        M(Object_static_init), M(Object_AS3_isPrototypeOf), M(Object_AS3_hasOwnProperty),
        M(Object_AS3_propertyIsEnumerable), M(Object_ctor)}},
      {37, {M(Class_cinit), M(Class_get_prototype), M(Class_ctor)}},
      {40,
       {M(Function_cinit), M(Function_closure_toString), M(Function_closure_call), M(Function_closure_apply),
        M(Function_closure_emptyFunction), M(Function_static_emptyCtor), M(Function_get_prototype),
        M(Function_set_prototype), M(Function_get_length), M(Function_AS3_call), M(Function_AS3_apply),
        M(Function_ctor)}},
      {52,
       {M(Namespace_cinit), M(Namespace_closure_valueOf), M(Namespace_closure_toString),
        M(Namespace_get_prefix), M(Namespace_get_uri), M(Namespace_AS3_valueOf), M(Namespace_AS3_toString),
        M(Namespace_ctor)}},
      {60,
       {M(Boolean_cinit), M(Boolean_closure_toString), M(Boolean_closure_valueOf), M(Boolean_AS3_toString),
        M(Boolean_AS3_valueOf), M(Boolean_ctor)}},
      {66,
       {M(Number_cinit), M(Number_closure_toString), M(Number_closure_valueOf),
        M(Number_closure_toExponential), M(Number_closure_toPrecision), M(Number_closure_toFixed),
        M(Number_static__numberToString), M(Number_static__convert), M(Number_AS3_toString),
        M(Number_AS3_valueOf), M(Number_AS3_toExponential), M(Number_AS3_toPrecision), M(Number_AS3_toFixed),
        M(Number_ctor)}},
      {80,
       {M(int_cinit), M(int_closure_toString), M(int_closure_valueOf), M(int_closure_toExponential),
        M(int_closure_toPrecision), M(int_closure_toFixed), M(int_AS3_toString), M(int_AS3_valueOf),
        M(int_AS3_toExponential), M(int_AS3_toPrecision), M(int_AS3_toFixed), M(int_ctor)}},
      {92,
       {M(uint_cinit), M(uint_closure_toString), M(uint_closure_valueOf), M(uint_closure_toExponential),
        M(uint_closure_toPrecision), M(uint_closure_toFixed), M(uint_AS3_toString), M(uint_AS3_valueOf),
        M(uint_AS3_toExponential), M(uint_AS3_toPrecision), M(uint_AS3_toFixed), M(uint_ctor)}},
      {104,
       {M(String_cinit),
        M(String_closure_fromCharCode),
        M(String_closure_indexOf),
        M(String_closure_lastIndexOf),
        M(String_closure_charAt),
        M(String_closure_charCodeAt),
        M(String_closure_concat),
        M(String_closure_localeCompare),
        M(String_closure_match),
        M(String_closure_replace),
        M(String_closure_search),
        M(String_closure_slice),
        M(String_closure_split),
        M(String_closure_substring),
        M(String_closure_substr),
        M(String_closure_toLowerCase),
        M(String_closure_toUpperCase),
        M(String_closure_toString),
        M(String_closure_valueOf),
        M(String_static_AS3_fromCharCode),
        M(String_static__match),
        M(String_static__replace),
        M(String_static__search),
        M(String_static__split),
        M(String_get_length),
        M(String__indexOf),
        M(String_AS3_indexOf),
        M(String__lastIndexOf),
        M(String_AS3_lastIndexOf),
        M(String__charAt),
        M(String_AS3_charAt),
        M(String__charCodeAt),
        M(String_AS3_charCodeAt),
        M(String_AS3_concat),
        M(String_AS3_localeCompare),
        M(String_AS3_match),
        M(String_AS3_replace),
        M(String_AS3_search),
        M(String__slice),
        M(String_AS3_slice),
        M(String_AS3_split),
        M(String__substring),
        M(String_AS3_substring),
        M(String__substr),
        M(String_AS3_substr),
        M(String_AS3_toLowerCase),
        M(String_AS3_toLocaleLowerCase),
        M(String_AS3_toUpperCase),
        M(String_AS3_toLocaleUpperCase),
        M(String_AS3_toString),
        M(String_AS3_valueOf),
        M(String_ctor)}},
      {156,
       {M(Array_cinit),
        M(Array_closure_join),
        M(Array_closure_pop),
        M(Array_closure_toString),
        M(Array_closure_toLocaleString),
        M(Array_closure_push),
        M(Array_closure_reverse),
        M(Array_closure_concat),
        M(Array_closure_shift),
        M(Array_closure_slice),
        M(Array_closure_unshift),
        M(Array_closure_splice),
        M(Array_closure_sort),
        M(Array_closure_sortOn),
        M(Array_closure_indexOf),
        M(Array_closure_lastIndexOf),
        M(Array_closure_every),
        M(Array_closure_filter),
        M(Array_closure_forEach),
        M(Array_closure_map),
        M(Array_closure_some),
        M(Array_static__join),
        M(Array_static__pop),
        M(Array_static__reverse),
        M(Array_static__concat),
        M(Array_static__shift),
        M(Array_static__slice),
        M(Array_static__unshift),
        M(Array_static__splice),
        M(Array_static__sort),
        M(Array_static__sortOn),
        M(Array_static__indexOf),
        M(Array_static__lastIndexOf),
        M(Array_static__every),
        M(Array_static__filter),
        M(Array_static__forEach),
        M(Array_static__map),
        M(Array_static__some),
        M(Array_get_length),
        M(Array_set_length),
        M(Array_ctor),
        M(Array_AS3_join),
        M(Array_AS3_pop),
        M(Array_AS3_push),
        M(Array_AS3_reverse),
        M(Array_AS3_concat),
        M(Array_AS3_shift),
        M(Array_AS3_slice),
        M(Array_AS3_unshift),
        M(Array_AS3_splice),
        M(Array_AS3_sort),
        M(Array_AS3_sortOn),
        M(Array_AS3_indexOf),
        M(Array_AS3_lastIndexOf),
        M(Array_AS3_every),
        M(Array_AS3_filter),
        M(Array_AS3_forEach),
        M(Array_AS3_map),
        M(Array_AS3_some)}},
      {215, {M(Vector_cinit), M(Vector_ctor)}},
      {217,
       {M(Vector_object_cinit), VECTOR_PROTOTYPE(Vector_object), M(Vector_object_static_castToThisType),
        VECTOR_STATICS(Vector_object), M(Vector_object_ctor), M(Vector_object_set_type),
        M(Vector_object_get_type), M(Vector_object_newThisType), VECTOR_INSTANCE(Vector_object)}},
      NUMERIC_VECTOR(Vector_int, 278),
      NUMERIC_VECTOR(Vector_uint, 337),
      NUMERIC_VECTOR(Vector_double, 396),
      {455,
       {M(MethodClosure_cinit), M(MethodClosure_get_prototype), M(MethodClosure_set_prototype),
        M(MethodClosure_ctor), M(script5_init)}},
      {460, {M(Math_cinit),         M(Math_static__min), M(Math_static__max),  M(Math_static_abs),
             M(Math_static_acos),   M(Math_static_asin), M(Math_static_atan),  M(Math_static_ceil),
             M(Math_static_cos),    M(Math_static_exp),  M(Math_static_floor), M(Math_static_log),
             M(Math_static_round),  M(Math_static_sin),  M(Math_static_sqrt),  M(Math_static_tan),
             M(Math_static_atan2),  M(Math_static_pow),  M(Math_static_max),   M(Math_static_min),
             M(Math_static_random), M(Math_ctor),        M(script0_init)}},
      {483,
       {M(Error_cinit), M(Error_closure_toString), M(Error_static_getErrorMessage),
        M(Error_closure_placeholder), M(Error_static_throwError), M(Error_ctor), M(Error_getStackTrace),
        M(Error_get_errorID)}},
      ERROR_SUBCLASS(DefinitionError, 491),
      ERROR_SUBCLASS(EvalError, 493),
      ERROR_SUBCLASS(RangeError, 495),
      ERROR_SUBCLASS(ReferenceError, 497),
      ERROR_SUBCLASS(SecurityError, 499),
      ERROR_SUBCLASS(SyntaxError, 501),
      ERROR_SUBCLASS(TypeError, 503),
      ERROR_SUBCLASS(URIError, 505),
      ERROR_SUBCLASS(VerifyError, 507),
      ERROR_SUBCLASS(UninitializedError, 509),
      ERROR_SUBCLASS(ArgumentError, 511),
      {513, {M(script1_init)}},
      {514,
       {M(RegExp_cinit), M(RegExp_closure_toString), M(RegExp_closure_exec), M(RegExp_closure_test),
        M(RegExp_get_source), M(RegExp_get_global), M(RegExp_get_ignoreCase), M(RegExp_get_multiline),
        M(RegExp_get_lastIndex), M(RegExp_set_lastIndex), M(RegExp_get_dotall), M(RegExp_get_extended),
        M(RegExp_AS3_exec), M(RegExp_AS3_test), M(RegExp_ctor), M(script2_init)}},
      {530,
       {M(Date_cinit),
        M(Date_closure_setTime),
        M(Date_closure_valueOf),
        M(Date_closure_toString),
        DATE_TEXTS(Date_closure_),
        DATE_GETTERS(Date_closure_),
        DATE_FIELDS(Date_closure_set, ),
        DATE_FIELDS(Date_closure_setUTC, ),
        M(Date_static_parse),
        M(Date_static_UTC),
        M(Date_AS3_valueOf),
        M(Date__toString),
        M(Date__setTime),
        M(Date__get),
        M(Date_AS3_setTime),
        M(Date_AS3_toString),
        DATE_TEXTS(Date_AS3_),
        DATE_GETTERS(Date_AS3_),
        DATE_FIELDS(Date__set, ),
        DATE_FIELDS(Date__setUTC, ),
        DATE_FIELDS(Date_AS3_set, ),
        DATE_FIELDS(Date_AS3_setUTC, ),
        DATE_ACCESSOR(fullYear),
        DATE_ACCESSOR(month),
        DATE_ACCESSOR(date),
        DATE_ACCESSOR(hours),
        DATE_ACCESSOR(minutes),
        DATE_ACCESSOR(seconds),
        DATE_ACCESSOR(milliseconds),
        DATE_ACCESSOR(fullYearUTC),
        DATE_ACCESSOR(monthUTC),
        DATE_ACCESSOR(dateUTC),
        DATE_ACCESSOR(hoursUTC),
        DATE_ACCESSOR(minutesUTC),
        DATE_ACCESSOR(secondsUTC),
        DATE_ACCESSOR(millisecondsUTC),
        DATE_ACCESSOR(time),
        M(Date_get_timezoneOffset),
        M(Date_get_day),
        M(Date_get_dayUTC),
        M(Date_ctor),
        M(script3_init)}},
      {667,
       {M(XML_cinit),
        M(XML_closure_settings),
        M(XML_closure_setSettings),
        M(XML_closure_defaultSettings),
        E4X_PROTOTYPE(XML),
        M(XML_static_get_ignoreComments),
        M(XML_static_set_ignoreComments),
        M(XML_static_get_ignoreProcessingInstructions),
        M(XML_static_set_ignoreProcessingInstructions),
        M(XML_static_get_ignoreWhitespace),
        M(XML_static_set_ignoreWhitespace),
        M(XML_static_get_prettyPrinting),
        M(XML_static_set_prettyPrinting),
        M(XML_static_get_prettyIndent),
        M(XML_static_set_prettyIndent),
        M(XML_static_AS3_settings),
        M(XML_static_AS3_setSettings),
        M(XML_static_AS3_defaultSettings),
        M(XML_AS3_toString),
        M(XML_AS3_hasOwnProperty),
        M(XML_AS3_propertyIsEnumerable),
        M(XML_AS3_addNamespace),
        M(XML_AS3_appendChild),
        M(XML_AS3_attribute),
        M(XML_AS3_attributes),
        M(XML_AS3_child),
        M(XML_AS3_childIndex),
        M(XML_AS3_children),
        M(XML_AS3_comments),
        M(XML_AS3_contains),
        M(XML_AS3_copy),
        M(XML_AS3_descendants),
        M(XML_AS3_elements),
        M(XML_AS3_hasComplexContent),
        M(XML_AS3_hasSimpleContent),
        M(XML_AS3_inScopeNamespaces),
        M(XML_AS3_insertChildAfter),
        M(XML_AS3_insertChildBefore),
        M(XML_AS3_length),
        M(XML_AS3_localName),
        M(XML_AS3_name),
        M(XML__namespace),
        M(XML_AS3_namespace),
        M(XML_AS3_namespaceDeclarations),
        M(XML_AS3_nodeKind),
        M(XML_AS3_normalize),
        M(XML_AS3_parent),
        M(XML_AS3_processingInstructions),
        M(XML_AS3_prependChild),
        M(XML_AS3_removeNamespace),
        M(XML_AS3_replace),
        M(XML_AS3_setChildren),
        M(XML_AS3_setLocalName),
        M(XML_AS3_setName),
        M(XML_AS3_setNamespace),
        M(XML_AS3_text),
        M(XML_AS3_toXMLString),
        M(XML_AS3_notification),
        M(XML_AS3_setNotification),
        M(XML_ctor),
        M(XML_AS3_valueOf)}},
      {765,
       {M(XMLList_cinit),
        E4X_PROTOTYPE(XMLList),
        M(XMLList_AS3_toString),
        M(XMLList_AS3_valueOf),
        M(XMLList_AS3_hasOwnProperty),
        M(XMLList_AS3_propertyIsEnumerable),
        M(XMLList_AS3_attribute),
        M(XMLList_AS3_attributes),
        M(XMLList_AS3_child),
        M(XMLList_AS3_children),
        M(XMLList_AS3_comments),
        M(XMLList_AS3_contains),
        M(XMLList_AS3_copy),
        M(XMLList_AS3_descendants),
        M(XMLList_AS3_elements),
        M(XMLList_AS3_hasComplexContent),
        M(XMLList_AS3_hasSimpleContent),
        M(XMLList_AS3_length),
        M(XMLList_AS3_name),
        M(XMLList_AS3_normalize),
        M(XMLList_AS3_parent),
        M(XMLList_AS3_processingInstructions),
        M(XMLList_AS3_text),
        M(XMLList_AS3_toXMLString),
        M(XMLList_AS3_addNamespace),
        M(XMLList_AS3_appendChild),
        M(XMLList_AS3_childIndex),
        M(XMLList_AS3_inScopeNamespaces),
        M(XMLList_AS3_insertChildAfter),
        M(XMLList_AS3_insertChildBefore),
        M(XMLList_AS3_nodeKind),
        M(XMLList__namespace),
        M(XMLList_AS3_namespace),
        M(XMLList_AS3_localName),
        M(XMLList_AS3_namespaceDeclarations),
        M(XMLList_AS3_prependChild),
        M(XMLList_AS3_removeNamespace),
        M(XMLList_AS3_replace),
        M(XMLList_AS3_setChildren),
        M(XMLList_AS3_setLocalName),
        M(XMLList_AS3_setName),
        M(XMLList_AS3_setNamespace),
        M(XMLList_ctor)}},
      {845,
       {M(QName_cinit), M(QName_closure_toString), M(QName_get_localName), M(QName_get_uri),
        M(QName_AS3_valueOf), M(QName_AS3_toString), M(QName_ctor), M(script4_init)}},
  };
  return runs;
}

#define S(x) \
  Named { #x, b::slot::x }

}  // namespace

TEST(BuiltinNumbers, EveryMethodHasTheNumberOfTheTables) {
  std::set<uint32_t> seen;
  for (const MethodRun& run : methodRuns()) {
    for (size_t i = 0; i < run.methods.size(); ++i) {
      const Named& n = run.methods[i];
      EXPECT_EQ(n.actual, run.first + i) << "method " << n.name;
      EXPECT_TRUE(seen.insert(n.actual).second) << "method " << n.name << " listed twice";
    }
  }
  EXPECT_EQ(seen.size(), velmora::test::kMethodCount) << "the tables cover every method of the block";
  EXPECT_EQ(b::kMethodCount, velmora::test::kMethodCount);
  EXPECT_EQ(b::kDescriptor.methodTable.count, velmora::test::kMethodCount);
}

// One class of the header: its number, static initializer and constructor.
struct ClassNumbers {
  const char* name;
  uint32_t number, cinit, ctor;
};
#define CLASS(c, p) \
  ClassNumbers { #c, b::cls::c, m::p##_cinit, m::p##_ctor }

TEST(BuiltinNumbers, ClassesHaveTheirNumbersInitializersAndConstructors) {
  const ClassNumbers classes[] = {CLASS(Object, Object),
                                  CLASS(Class, Class),
                                  CLASS(Function, Function),
                                  CLASS(Namespace, Namespace),
                                  CLASS(Boolean, Boolean),
                                  CLASS(Number, Number),
                                  CLASS(int_, int),
                                  CLASS(uint, uint),
                                  CLASS(String, String),
                                  CLASS(Array, Array),
                                  CLASS(Vector, Vector),
                                  CLASS(Vector_object, Vector_object),
                                  CLASS(Vector_int, Vector_int),
                                  CLASS(Vector_uint, Vector_uint),
                                  CLASS(Vector_double, Vector_double),
                                  CLASS(MethodClosure, MethodClosure),
                                  CLASS(Math, Math),
                                  CLASS(Error, Error),
                                  CLASS(DefinitionError, DefinitionError),
                                  CLASS(EvalError, EvalError),
                                  CLASS(RangeError, RangeError),
                                  CLASS(ReferenceError, ReferenceError),
                                  CLASS(SecurityError, SecurityError),
                                  CLASS(SyntaxError, SyntaxError),
                                  CLASS(TypeError, TypeError),
                                  CLASS(URIError, URIError),
                                  CLASS(VerifyError, VerifyError),
                                  CLASS(UninitializedError, UninitializedError),
                                  CLASS(ArgumentError, ArgumentError),
                                  CLASS(RegExp, RegExp),
                                  CLASS(Date, Date),
                                  CLASS(XML, XML),
                                  CLASS(XMLList, XMLList),
                                  CLASS(QName, QName)};
  auto rows = builtinClasses();
  ASSERT_EQ(rows.size(), std::size(classes));
  EXPECT_EQ(b::kClassCount, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ClassNumbers& c = classes[i];
    EXPECT_EQ(c.number, rows[i].number) << "class " << rows[i].name << " (" << c.name << ")";
    EXPECT_EQ(rows[i].number, i) << "the rows are in class order";
    EXPECT_EQ(c.cinit, rows[i].cinit) << "static initializer of " << rows[i].name;
    EXPECT_EQ(c.ctor, rows[i].ctor) << "constructor of " << rows[i].name;
    EXPECT_EQ(rows[i].cinit, rows[i].firstMethod) << rows[i].name << ": the static initializer comes first";
  }
}

TEST(BuiltinNumbers, ScriptsHaveTheirInitializers) {
  const Named scripts[] = {{"script0", b::script::script0}, {"script1", b::script::script1},
                           {"script2", b::script::script2}, {"script3", b::script::script3},
                           {"script4", b::script::script4}, {"script5", b::script::script5}};
  const uint32_t inits[] = {m::script0_init, m::script1_init, m::script2_init,
                            m::script3_init, m::script4_init, m::script5_init};
  auto rows = velmora::test::builtinScripts();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(b::kScriptCount, 6u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(scripts[i].actual, rows[i].script) << scripts[i].name;
    EXPECT_EQ(inits[i], rows[i].init) << "initializer of " << scripts[i].name;
  }
}

TEST(BuiltinNumbers, GlobalSlotsHaveTheirIds) {
  struct Row {
    Named slot;
    uint32_t expected;
  };
  const Row rows[] = {
      // Script 5, in slot order.
      {S(script5_AS3), 1},
      {S(script5_Object), 2},
      {S(script5_Class), 3},
      {S(script5_Function), 4},
      {S(script5_MethodClosure), 5},
      {S(script5_Namespace), 6},
      {S(script5_Boolean), 7},
      {S(script5_Number), 8},
      {S(script5_int), 9},
      {S(script5_uint), 10},
      {S(script5_String), 11},
      {S(script5_Array), 12},
      {S(script5_NaN), 13},
      {S(script5_Infinity), 14},
      {S(script5_undefined), 15},
      {S(script5_Vector), 16},
      {S(script5_Vector_object), 17},
      {S(script5_Vector_int), 18},
      {S(script5_Vector_uint), 19},
      {S(script5_Vector_double), 20},
      {S(script5_extendsXml), 21},
      {S(script5_implementsXml), 22},
      {S(script5_constructorXml), 23},
      {S(script5_constantXml), 24},
      {S(script5_variableXml), 25},
      {S(script5_accessorXml), 26},
      {S(script5_methodXml), 27},
      {S(script5_parameterXml), 28},
      {S(script5_metadataXml), 29},
      {S(script5_argXml), 30},
      {S(script5_typeXml), 31},
      {S(script5_factoryXml), 32},
      {S(script5_HIDE_NSURI_METHODS), 33},
      {S(script5_INCLUDE_BASES), 34},
      {S(script5_INCLUDE_INTERFACES), 35},
      {S(script5_INCLUDE_VARIABLES), 36},
      {S(script5_INCLUDE_ACCESSORS), 37},
      {S(script5_INCLUDE_METHODS), 38},
      {S(script5_INCLUDE_METADATA), 39},
      {S(script5_INCLUDE_CONSTRUCTOR), 40},
      {S(script5_INCLUDE_TRAITS), 41},
      {S(script5_USE_ITRAITS), 42},
      {S(script5_HIDE_OBJECT), 43},
      {S(script5_PLUMO10_FLAGS), 44},
      // The other scripts hold their classes.
      {S(script0_Math), 1},
      {S(script1_Error), 1},
      {S(script1_DefinitionError), 2},
      {S(script1_EvalError), 3},
      {S(script1_RangeError), 4},
      {S(script1_ReferenceError), 5},
      {S(script1_SecurityError), 6},
      {S(script1_SyntaxError), 7},
      {S(script1_TypeError), 8},
      {S(script1_URIError), 9},
      {S(script1_VerifyError), 10},
      {S(script1_UninitializedError), 11},
      {S(script1_ArgumentError), 12},
      {S(script2_RegExp), 1},
      {S(script3_Date), 1},
      {S(script4_XML), 1},
      {S(script4_XMLList), 2},
      {S(script4_QName), 3},
      // The activation of throwError, in slot order.
      {S(Error_static_throwError_type), 1},
      {S(Error_static_throwError_index), 2},
      {S(Error_static_throwError_rest), 3},
      {S(Error_static_throwError_i), 4},
      {S(Error_static_throwError_f), 5},
  };
  for (const Row& r : rows) EXPECT_EQ(r.slot.actual, r.expected) << "slot " << r.slot.name;
}
