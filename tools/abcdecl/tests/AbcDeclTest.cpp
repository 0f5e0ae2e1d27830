// Tests of the generated C++ of the fixture blocks, built by plumo_abc_block
// in this build: the descriptor against the emitted bytes and `sha1sum`, the
// numbers the header gives, the method, native and activation tables, the
// entry adapters, the generated mechanical bodies and the completeness report.
#include "tools/abcdecl/tests/FixtureHooks.h"
#include "tools/abcdecl/tests/FixtureNatives.h"
#include "tools/abcdecl/tests/fixtureAbc.h"
#include "tools/abcdecl/tests/fixturemovieAbc.h"
#include "vm/builtins/NativeThunks.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fx = velmora::abc::fixture;
namespace movie = velmora::abc::fixturemovie;
using velmora::AotWord;

namespace {

// An unreadable path yields an empty vector rather than an error, so callers have to check for
// that where it matters.
std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The digest as the sha1sum command prints it, decoded to bytes.
std::vector<uint8_t> sha1sumOf(const char* path) {
  std::string cmd = std::string("sha1sum '") + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  // Room for 40 hex digits and a terminator. The zero fill keeps the text terminated, and reading
  // only 40 characters leaves out the file name that sha1sum prints after them.
  char hex[41] = {};
  size_t n = fread(hex, 1, 40, p);
  pclose(p);
  std::vector<uint8_t> out;
  // A short read gives an empty result, which then fails the comparison with the 20 digest bytes,
  // instead of making stoul throw on missing digits. Each pair of digits is one byte: "a9" becomes
  // 0xa9.
  for (size_t i = 0; n == 40 && i < 40; i += 2)
    out.push_back(uint8_t(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  return out;
}

// Runs a method the way the run time enters it, through the adapter stored beside its function.
// Word 0 of the block is the environment, word 1 the receiver, and the arguments start at word 2.
// The block is taken by value so that each call has its own writable copy.
AotWord call(const velmora::AotMethodEntry& e, std::vector<AotWord> block) {
  return e.adapter(e.function, block.data());
}

}  // namespace

// The expected digest comes from the external command and not from the compiler's own sha1(), so
// an error in that function cannot hide by appearing on both sides.
TEST(GeneratedBlock, DescriptorHoldsEmittedBytesAndTheirSha1sum) {
  struct Case {
    const velmora::AotAbcDescriptor& descriptor;
    const char* file;
  } cases[] = {{fx::kDescriptor, FIXTURE_ABC}, {movie::kDescriptor, MOVIE_ABC}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = readFile(c.file);
    // Stops at a file that could not be read, naming its path, before the comparisons below fail
    // with less to go on.
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_EQ(std::vector<uint8_t>(c.descriptor.abcBytes, c.descriptor.abcBytes + c.descriptor.abcLength),
              bytes);
    EXPECT_EQ(std::vector<uint8_t>(c.descriptor.digest, c.descriptor.digest + 20), sha1sumOf(c.file))
        << c.file;
    EXPECT_EQ(c.descriptor.debugInfo, nullptr);
  }
  // The expected stub is 4 zero bytes followed by the 20-byte digest, 24 in all. It is compared
  // with both the array in the generated code and the file on disk, which are written separately.
  std::vector<uint8_t> stub(4, 0);
  stub.insert(stub.end(), movie::kDescriptor.digest, movie::kDescriptor.digest + 20);
  EXPECT_EQ(std::vector<uint8_t>(movie::kStub, movie::kStub + 24), stub);
  EXPECT_EQ(readFile(MOVIE_STUB), stub);
}

// The checks are static_asserts, so a wrong number stops the build of this test rather than
// failing at run time. The numbers are literal on purpose of comparison: adding or moving a
// fixture declaration can shift them, and they must then be updated here.
TEST(GeneratedBlock, HeaderNumbersFollowTheDeclarations) {
  static_assert(fx::kMethodCount == 77 && fx::kClassCount == 18 && fx::kScriptCount == 3);
  static_assert(fx::method::isNaN == 0 && fx::method::Object_cinit == 3 && fx::method::Object_ctor == 10);
  static_assert(fx::method::Function_closure_call == 16 && fx::method::script1_init == 42);
  static_assert(fx::method::IShape_area == 44 && fx::method::Extras_init == 76);
  static_assert(fx::cls::Object == 0 && fx::cls::Vector == 10 && fx::cls::Circle == 11 &&
                fx::cls::IShape == 12);
  static_assert(fx::cls::int_ == 3 && fx::cls::Utilities == 16 && fx::cls::Hidden == 17);
  static_assert(fx::script::script0 == 0 && fx::script::script1 == 1 && fx::script::Extras == 2);
  static_assert(fx::slot::script1_undefined == 1 && fx::slot::script1_AS3 == 2 &&
                fx::slot::script1_Vector == 14);
  static_assert(fx::slot::Array_length == 2 && fx::slot::Array_m_dense == 1 && fx::slot::throwError_f == 5);
  // Offsets need not follow slot numbers: Array_m_dense is slot 1 at offset 4, while Array_length
  // is slot 2 at offset 0.
  static_assert(fx::slotOffset::Array_length == 0 && fx::slotOffset::Array_m_dense == 4);
  static_assert(fx::slotOffset::Shape_m_name == 0 && fx::slotOffset::Shape_m_sides == 8);
  static_assert(fx::slotOffset::Number_static_DTOSTR_FIXED == 0 &&
                fx::slotOffset::Number_static_MIN_VALUE == 8);
  // A getter and setter of one property are two methods but share a single name constant.
  static_assert(fx::mn::Array_get_size == fx::mn::Array_set_size);
  static_assert(fx::str::kTemplate > 0 && fx::mn::vectorOfShape > 0);
  static_assert(movie::kMethodCount == 5 && movie::method::Main_closure_onTick == 3 && movie::cls::Main == 0);
  SUCCEED();
}

TEST(GeneratedBlock, MethodTableBindsEachMethodByItsKind) {
  const velmora::AotMethodTable& t = fx::kDescriptor.methodTable;
  // Has to hold before anything below, because the entries are indexed directly by method number.
  ASSERT_EQ(t.count, fx::kMethodCount);
  EXPECT_EQ(t.entries[fx::method::isNaN].function,
            reinterpret_cast<velmora::AotFunction>(&fx::Methods::isNaN));
  // A method without a C++ body still has a table entry, marked by a stub that this helper
  // recognises.
  EXPECT_TRUE(velmora::aotIsNoBody(t.entries[fx::method::trace]));
  EXPECT_FALSE(t.isCompiled(fx::method::parseInt)) << "natives have no compiled function";
  EXPECT_FALSE(t.isCompiled(fx::method::IShape_area)) << "interface methods have no function";
  EXPECT_TRUE(t.isCompiled(fx::method::Array_get_size)) << "generated bodies are compiled functions";
  EXPECT_EQ(fx::kDescriptor.classCount, 18u);
  EXPECT_EQ(fx::kDescriptor.scriptCount, 3u);
  // The cells start out null in the descriptor; nothing in this test has run a script.
  for (uint32_t i = 0; i < fx::kDescriptor.scriptCount; ++i)
    EXPECT_EQ(fx::kDescriptor.scriptCells[i], nullptr);
  EXPECT_STREQ(fx::kDescriptor.methodNames[fx::method::Object_AS3_isPrototypeOf],
               "Object/AS3::isPrototypeOf");
}

TEST(EntryAdapter, UnpacksTheCallBlockIntoNativeParameters) {
  const velmora::AotMethodEntry* e = fx::kDescriptor.methodTable.entries;
  // A Number travels as the bit pattern of its double, hence bit_cast: 1.0 is passed as
  // 0x3FF0000000000000, where an ordinary conversion would pass 1.
  EXPECT_EQ(call(e[fx::method::isNaN], {0, 0, std::bit_cast<AotWord>(std::nan(""))}), 1u);
  EXPECT_EQ(call(e[fx::method::isNaN], {0, 0, std::bit_cast<AotWord>(1.0)}), 0u);
  // The receiver 40 and the argument 2 give 42, which shows that both words reached the function.
  EXPECT_EQ(call(e[fx::method::Object_AS3_isPrototypeOf], {0, 40, 2}), 42u);
  // A negative int fills the whole word by sign extension, so -5 is 0xFFFFFFFFFFFFFFFB both going
  // in and coming back.
  EXPECT_EQ(call(e[fx::method::int_AS3_valueOf], {0, AotWord(int64_t(-5))}), AotWord(int64_t(-5)));
  // The expected 111 is 8 + 3 + 100. The three values differ in size, so a word that was lost or
  // read twice would change the sum.
  EXPECT_EQ(call(e[fx::method::throwError], {8, 0, 0, 3, 100}), 111u) << "environment, index and rest Array";
  EXPECT_EQ(call(movie::kDescriptor.methodTable.entries[movie::method::Main_start], {0, 0, 0}),
            velmora::kAtomUndefined)
      << "a void result comes back as undefined";
}

// Makes all the calls first and checks the recorded run-time operations afterwards by position.
// The eight calls leave nine records, because int_cinit makes two, so adding or moving a call
// shifts the indices of the checks that follow it.
TEST(MechanicalBodies, CallTheRunTimeWithTheDeclaredFacts) {
  const velmora::AotMethodEntry* e = fx::kDescriptor.methodTable.entries;
  // The record is a global shared with the other tests in this file, so each test that reads it
  // clears it first.
  velmora::test::gCalls.clear();
  // The value that the recorded getSlot hands back, which the getter below must return unchanged.
  velmora::test::gSlotValue = 7;
  EXPECT_EQ(call(e[fx::method::Array_get_size], {0, 0x100}), 7u);
  call(e[fx::method::Array_set_size], {0, 0x100, 9});
  call(e[fx::method::int_cinit], {0, 0x200});
  call(e[fx::method::Namespace_cinit], {0, 0x300});
  call(e[fx::method::uint_cinit], {0, 0x300});
  call(e[fx::method::int_ctor], {0, AotWord(int64_t(-3))});
  call(e[fx::method::Object_ctor], {0, 0x500});
  // find() gives null for a method that has no activation initializer, so the result is checked
  // before it is dereferenced.
  const velmora::AotMethodEntry* init = fx::kDescriptor.activationInitTable.find(fx::method::throwError);
  ASSERT_NE(init, nullptr);
  call(*init, {0, 0x400});
  EXPECT_EQ(fx::kDescriptor.activationInitTable.find(fx::method::Utilities_work) != nullptr, true)
      << "a Number slot";
  EXPECT_EQ(fx::kDescriptor.activationInitTable.find(fx::method::Object_static_init), nullptr) << "no slots";

  auto& c = velmora::test::gCalls;
  // An ASSERT, because the lines below index up to c[8] and would read past the end of a shorter
  // record.
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[0].operation, "getSlot");
  EXPECT_EQ(c[0].slotId, fx::slot::Array_length);
  EXPECT_EQ(c[0].kind, velmora::AotNativeKind::kUint);
  EXPECT_EQ(c[0].receiver, 0x100u);
  EXPECT_EQ(c[1].operation, "setSlot");
  EXPECT_EQ(c[1].value, 9u);
  EXPECT_EQ(c[2].operation, "storeConstants");
  ASSERT_EQ(c[2].constants.size(), 2u);
  // A constant carries both its slot and its public name, and the two are checked separately
  // because they come from different number spaces.
  EXPECT_EQ(c[2].constants[0].slotId, fx::slot::int_static_MIN_VALUE);
  EXPECT_EQ(c[2].constants[0].publicName, fx::mn::int_static_MIN_VALUE);
  EXPECT_EQ(c[2].constants[0].valueKind, 3) << "an int constant";
  EXPECT_EQ(c[2].constants[1].slotId, fx::slot::int_static_MAX_VALUE);
  // int.LIMITS, an Array of the two constants, is built after them.
  EXPECT_EQ(c[3].operation, "storeConstantArrays");
  EXPECT_EQ(c[3].receiver, 0x200u);
  ASSERT_EQ(c[3].arrays.size(), 1u);
  EXPECT_EQ(c[3].arrays[0].slotId, fx::slot::int_static_LIMITS);
  EXPECT_EQ(c[3].arrays[0].publicName, fx::mn::int_static_LIMITS);
  // The elements are listed by slot number and not by value, which is why the constants in c[2]
  // must be recorded before this array.
  EXPECT_EQ(c[3].arrays[0].elementSlots,
            (std::vector<uint32_t>{fx::slot::int_static_MIN_VALUE, fx::slot::int_static_MAX_VALUE}));
  // Namespace_cinit has no constants to store but still leaves a record, and that record takes
  // index 4.
  EXPECT_TRUE(c[4].constants.empty());
  ASSERT_EQ(c[5].constants.size(), 1u) << "uint.MIN_VALUE is the slot's default and is not stored";
  EXPECT_EQ(c[5].constants[0].slotId, fx::slot::uint_static_MAX_VALUE);
  EXPECT_EQ(c[6].operation, "constructSuper");
  // The receiver is passed on as a raw word, and the kind tells the run time how to read it: here
  // as the int -3, for Object below as an atom.
  EXPECT_EQ(c[6].kind, velmora::AotNativeKind::kInt);
  EXPECT_EQ(c[6].receiver, AotWord(int64_t(-3)));
  EXPECT_EQ(c[7].operation, "constructSuper") << "the root class's constructor: receiver check only";
  EXPECT_EQ(c[7].kind, velmora::AotNativeKind::kAtom);
  EXPECT_EQ(c[7].receiver, 0x500u);
  EXPECT_EQ(c[8].operation, "initActivation");
  EXPECT_EQ(c[8].receiver, 0x400u);
}

// [InitScript]: the script's classes in slot order (Circle, whose fixed
// number 11 would put it first in class order, comes last), each with the
// global slot that receives it.
TEST(MechanicalBodies, ScriptInitializerCreatesItsClassesInSlotOrder) {
  velmora::test::gCalls.clear();
  call(fx::kDescriptor.methodTable.entries[fx::method::script0_init], {0, 0x600});
  // The whole script is set up by one operation carrying a list of classes, not by one operation
  // for each class.
  ASSERT_EQ(velmora::test::gCalls.size(), 1u);
  const velmora::test::Call& init = velmora::test::gCalls[0];
  EXPECT_EQ(init.operation, "initScript");
  EXPECT_EQ(init.receiver, 0x600u);
  // Pairs of class number and global slot. They are compared index by index, so the order of the
  // list is tested as well as its contents.
  const std::pair<uint32_t, uint32_t> expected[] = {{fx::cls::IShape, fx::slot::script0_IShape},
                                                    {fx::cls::ISolid, fx::slot::script0_ISolid},
                                                    {fx::cls::Shape, fx::slot::script0_Shape},
                                                    {fx::cls::Square, fx::slot::script0_Square},
                                                    {fx::cls::Circle, fx::slot::script0_Circle}};
  // Stops on a different length, since the loop runs over init.classes and would otherwise index
  // past expected.
  ASSERT_EQ(init.classes.size(), std::size(expected));
  for (size_t i = 0; i < init.classes.size(); ++i) {
    EXPECT_EQ(init.classes[i].classIndex, expected[i].first) << i;
    EXPECT_EQ(init.classes[i].slotId, expected[i].second) << i;
  }
}

TEST(NativeTables, ListNativeMethodsAndClassesByNumber) {
  std::vector<int32_t> ids;
  // The table has no stored length; a row with a negative methodId ends it, which is why the ids
  // are signed.
  for (const velmora::AotNativeMethodEntry* n = fx::kNativeMethods; n->methodId >= 0; ++n)
    ids.push_back(n->methodId);
  // Method numbers in ascending order. Of these, 2 and 4 have C++ bodies, while 5, 12, 15 and 17
  // also appear in the completeness report's expected set below.
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 4, 5, 12, 15, 17}));
  EXPECT_EQ(fx::kNativeMethods[0].handler, reinterpret_cast<velmora::AotFunction>(&fx::Methods::parseInt));
  // Row 2 is method 5, a native without a body, so its thunk is the shared no-body adapter.
  EXPECT_EQ(fx::kNativeMethods[2].thunk, &velmora::aotNoBodyAdapter);
  // A native with a body is entered through the thunk of its signature, kept in the row.
  EXPECT_EQ(fx::kNativeMethods[0].thunk,
            reinterpret_cast<velmora::AotEntryAdapter>(reinterpret_cast<velmora::AotFunction>(
                &velmora::NativeThunkBySignature<fx::type::parseInt>::entry)));

  const velmora::AotNativeClassEntry* k = fx::kNativeClasses;
  EXPECT_EQ(k[0].classId, 0);
  // The native part of a side with slots covers them: Object's one int
  // static follows the type's fields, in an 8-byte slot area.
  EXPECT_EQ(k[0].classSize, sizeof(velmora::FixtureObjectClass) + 8);
  EXPECT_EQ(k[0].classSlotOffset, sizeof(velmora::FixtureObjectClass))
      << "Object's statics follow its native part";
  EXPECT_EQ(k[0].instanceSize, sizeof(velmora::FixtureObject));
  EXPECT_EQ(k[0].instanceSlotOffset, 0) << "Object declares no instance slots";
  // Rows appear only for classes with a native part, so the row index is not the class number: row
  // 1 is Array and row 2 is Vector, class 10.
  EXPECT_EQ(k[1].classId, int32_t(fx::cls::Array));
  EXPECT_EQ(k[1].creator, nullptr);
  // Array's slots lie inside the C++ type at an offset the type itself states, unlike Object's
  // statics, which are appended after the type.
  EXPECT_EQ(k[1].instanceSlotOffset, velmora::FixtureArray::kAotSlotOffset);
  EXPECT_EQ(k[1].instanceSize, sizeof(velmora::FixtureArray)) << "slots placed inside the type add nothing";
  EXPECT_EQ(k[2].classId, int32_t(fx::cls::Vector)) << "a pending native class has an empty entry";
  EXPECT_EQ(k[2].creator, nullptr);
  // Adds the four sizes and offsets to check in one line that the row is empty.
  EXPECT_EQ(k[2].classSize + k[2].classSlotOffset + k[2].instanceSize + k[2].instanceSlotOffset, 0);
  EXPECT_EQ(k[3].classId, -1);
  // A block without natives still has both tables, each holding just the end row.
  EXPECT_EQ(movie::kNativeMethods[0].methodId, -1);
  EXPECT_EQ(movie::kNativeClasses[0].classId, -1);
}

// The header's table of natives names the same methods as the native
// table, in method order, each by its C++ name, as the X-macro list does;
// a block without natives has an empty table.
TEST(NativeTables, NamesTableListsEveryNativeByNumberAndName) {
  std::vector<std::pair<int32_t, std::string>> listed;
// The list macro expands to one of these statements for each native, so listed must be in scope at
// that point. "#cppName" turns the C++ name into text for comparison with the table.
#define FIXTURE_NATIVE(number, cppName) listed.emplace_back(number, #cppName);
  PLUMO_ABC_FIXTURE_NATIVES(FIXTURE_NATIVE)
#undef FIXTURE_NATIVE
  std::vector<std::pair<int32_t, std::string>> table;
  for (const auto& native : fx::kNativeMethodNames) table.emplace_back(native.method, native.cppName);
  EXPECT_EQ(table, listed);
  // Fixes the length before table[0] is read and before the loop walks the native table by the
  // same index.
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[0], (std::pair<int32_t, std::string>{fx::method::parseInt, "parseInt"}));
  // Ties this table to kNativeMethods row by row, so an index found in one is valid in the other.
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].first, fx::kNativeMethods[i].methodId) << i;
  static_assert(movie::kNativeMethodNames.empty());
}

TEST(GeneratedBlock, ListsTemporaryBodiesAndPendingNativeClasses) {
  // isNaN's written body ([Body(temporary)]), Class's initializer (class
  // tag), uint's implicit constructor (class tag) and Array's declared
  // constructor (constructor tag).
  static_assert(fx::kTemporaryBodies == std::array<uint32_t, 4>{fx::method::isNaN, fx::method::Class_cinit,
                                                                fx::method::uint_ctor,
                                                                fx::method::Array_ctor});
  // Vector is listed here and also keeps its empty row in the native class table, so a pending
  // class shows up in both places.
  static_assert(fx::kPendingNativeClasses == std::array<uint32_t, 1>{fx::cls::Vector});
  static_assert(movie::kTemporaryBodies.empty() && movie::kPendingNativeClasses.empty());
  EXPECT_TRUE(fx::kDescriptor.methodTable.isCompiled(fx::method::Array_ctor))
      << "a temporary body is a compiled function";
}

// Checks the same set of methods in three forms: as numbers, as report lines, and grouped by
// class.
TEST(CompletenessReport, ListsEveryMethodBoundToTheNoBodyStub) {
  std::string report = velmora::aotCompletenessReport(fx::kDescriptor, fx::kNativeMethods);
  std::cout << "fixture methods without a C++ body:\n" << report;
  // Method numbers, so they move when fixture declarations do. Natives with a body, such as
  // parseInt (2), are absent, and so is the interface method IShape_area (44), which has no
  // function to supply.
  std::set<uint32_t> expected = {1,  5,  6,  7,  12, 14, 15, 16, 17, 18, 24, 25, 26, 27, 28, 29, 30,
                                 31, 32, 35, 38, 40, 42, 43, 46, 47, 49, 50, 51, 52, 53, 54, 55, 56,
                                 57, 58, 59, 60, 61, 62, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75};
  std::vector<uint32_t> listed = velmora::aotMethodsWithoutBody(fx::kDescriptor, fx::kNativeMethods);
  // Comparing as sets ignores order and repeats in the returned list.
  EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), expected);
  // The newline is part of the search text, so a longer name that merely starts with trace would
  // not match.
  EXPECT_NE(report.find("#1 trace\n"), std::string::npos);

  std::string movieReport = velmora::aotCompletenessReport(movie::kDescriptor, movie::kNativeMethods);
  std::cout << "fixturemovie methods without a C++ body:\n" << movieReport;
  // An exact match: of the movie block's five methods, only Main's constructor lacks a body.
  EXPECT_EQ(movieReport, "#1 app.Main/Main\n");
  EXPECT_EQ(velmora::aotCompletenessReportByClass(movie::kDescriptor, movie::kNativeMethods),
            "app.Main (1): #1 Main\n");

  // By class: every listed method once, under the definition that owns it.
  std::string byClass = velmora::aotCompletenessReportByClass(fx::kDescriptor, fx::kNativeMethods);
  std::cout << "by class:\n" << byClass;
  size_t members = 0;
  // Counts methods by the "#" before each number, adding 1 for every match. A method left out or
  // listed twice makes the total differ from expected.size().
  for (char c : byClass) members += c == '#';
  EXPECT_EQ(members, expected.size());
  EXPECT_NE(byClass.find("(no package) ("), std::string::npos) << "trace has no package";
}
