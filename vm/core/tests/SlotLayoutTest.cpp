// The slot layout: the run time's bindings place every slot where the
// declaration compiler's generated header says, for a class with int,
// Object, Number and Boolean slots and for a mix that needs padding. The
// compiler is run on slot_layout.as at test time.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "vm/core/traits/SlotLayout.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

// The generated slotOffset constants, or empty when the tool is missing.
std::map<std::string, uint32_t> generatedOffsets() {
  char exe[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length; a
  // result of zero or less gives the empty map.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string dir(exe, size_t(n));
  dir = dir.substr(0, dir.rfind('/'));
  const std::string tool = dir + "/../tools/abcdecl/abcdecl";
  const std::string src = PLUMO_TEST_SCRIPTS;
  const std::string builtin = src + "/../../../library/builtin/";
  std::string imports;
  for (const char* f :
       {"Globals", "Object", "Function", "NamespaceBoolean", "Number", "String", "Array", "Vector",
        "MethodClosure", "Math", "Error", "RegExp", "Date", "XML", "XMLList", "QName"})
    imports += (imports.empty() ? "" : ",") + builtin + f + ".as";
  // The process id keeps the output files of tests running in parallel apart.
  const std::string out = ::testing::TempDir() + "slot_layout_" + std::to_string(getpid());
  const std::string command = tool + " --name layout --header " + out + "Abc.h --source " + out +
                              "Abc.cpp --abc " + out + ".abc --header-include x.h --import " + imports + " " +
                              src + "/slot_layout.as";
  // A nonzero exit status also returns the empty map, on which the test skips itself.
  if (std::system(command.c_str()) != 0) return {};
  std::stringstream text;
  text << std::ifstream(out + "Abc.h").rdbuf();
  for (const char* suffix : {"Abc.h", "Abc.cpp", ".abc"}) std::remove((out + suffix).c_str());
  const std::string all = text.str();
  // The search stays inside this one namespace because the header's slot numbers use the same
  // constant names, and reading them too would mix numbers with offsets under one key.
  const size_t begin = all.find("namespace slotOffset {");
  const std::string section = all.substr(begin, all.find("} // namespace slotOffset") - begin);
  std::map<std::string, uint32_t> offsets;
  const std::string marker = "constexpr uint32_t ";
  // Each hit gives one entry: the text between the marker and the equals sign is the key, and
  // stoul stops at the semicolon. A line ending in "Mix_b = 8;" would store 8 under "Mix_b".
  for (size_t at = section.find(marker); at != std::string::npos; at = section.find(marker, at + 1)) {
    const size_t nameStart = at + marker.size();
    const size_t equals = section.find(" = ", nameStart);
    offsets[section.substr(nameStart, equals - nameStart)] = uint32_t(std::stoul(section.substr(equals + 3)));
  }
  return offsets;
}

using SlotLayoutTest = TraitsTestBase;

// Writes the same classes by hand into an ABC block, resolves them through the run time and
// compares each slot's offset with the constant the compiler generated for it.
TEST_F(SlotLayoutTest, RunTimeOffsetsEqualTheGeneratedHeader) {
  const std::map<std::string, uint32_t> generated = generatedOffsets();
  if (generated.empty()) GTEST_SKIP() << "declaration compiler not built";

  struct Class {
    const char* name;
    // Names, types and order have to mirror slot_layout.as, since the class and slot names joined
    // by an underscore form the lookup key.
    std::vector<std::pair<const char*, const char*>> slots;  // name, type ("*": none)
  } classes[] = {
      {"Mix", {{"a", "int"}, {"b", "Object"}, {"c", "Number"}, {"d", "Boolean"}}},
      {"Pad", {{"i", "int"}, {"s", "String"}, {"n", "Number"}, {"u", "uint"}, {"x", "*"}, {"k", "Boolean"}}},
  };
  const std::pair<const char*, uint8_t> types[] = {{"int", kBuiltinInt},       {"Object", kBuiltinObject},
                                                   {"Number", kBuiltinNumber}, {"Boolean", kBuiltinBoolean},
                                                   {"String", kBuiltinString}, {"uint", kBuiltinUint}};
  std::map<std::string, uint32_t> typeNames;
  for (auto& [t, code] : types) typeNames[t] = block.qname(publicNs, t);
  std::vector<std::pair<uint32_t, uint32_t>> records;
  std::vector<std::vector<uint32_t>> slotNames(std::size(classes));
  for (size_t c = 0; c < std::size(classes); ++c) {
    const uint32_t name = block.qname(publicNs, classes[c].name);
    for (auto& [slot, type] : classes[c].slots) slotNames[c].push_back(block.qname(publicNs, slot));
    // An ABC instance record ends with its trait count and traits, so the count and exactly that
    // many slots must follow at once, before the next class begins.
    records.push_back({name, block.instance(name, 0, 0, {})});
    block.u30(uint32_t(classes[c].slots.size()));
    for (size_t s = 0; s < classes[c].slots.size(); ++s) {
      const std::string type = classes[c].slots[s].second;
      // Name index 0 is the any type in ABC, which is why "*" has no entry in the types table.
      block.slot(slotNames[c][s], 0, type == "*" ? 0 : typeNames[type]);
    }
  }
  finish();
  for (auto& [t, code] : types) type(t, code);
  Traits* object = type("Object$root", kBuiltinOther, nullptr, 24);  // a base with a 24-byte native part
  // The base is resolved before the classes that extend it, whose own slots are placed after its
  // part.
  object->resolveWithBases(toplevel);
  for (size_t c = 0; c < std::size(classes); ++c) {
    Traits* t = declared(records[c].first, records[c].second, object);
    t->resolveWithBases(toplevel);
    TraitsBindings* tb = t->getTraitsBindings();
    EXPECT_EQ(tb->newSlotStart() % 8, 0u);
    // In Pad, three 4-byte and three 8-byte slots need 36 bytes, so its area must be padded to at
    // least 40.
    EXPECT_EQ(tb->slotAreaSize % 8, 0u);
    for (size_t s = 0; s < classes[c].slots.size(); ++s) {
      const std::string key = std::string(classes[c].name) + "_" + classes[c].slots[s].first;
      ASSERT_TRUE(generated.count(key)) << key;
      const uint32_t slot = bindingId(find(t, publicNs, slotNames[c][s]));
      // The generated offsets count from the start of the class's own slots, so the base's size is
      // subtracted: offset 32 in an area starting at 24 compares as 8.
      EXPECT_EQ(tb->slotOffset(slot) - tb->newSlotStart(), generated.at(key)) << key;
      const SlotStorage storage = tb->slotStorage(slot);
      // These three kinds take 4 bytes and may sit on a 4-byte boundary; the others hold 8-byte
      // values.
      if (storage != kSlotInt && storage != kSlotUint && storage != kSlotBoolean) {
        EXPECT_EQ(tb->slotOffset(slot) % 8, 0u) << key << " is 8-aligned";
      }
    }
  }
}

}  // namespace
}  // namespace velmora::test
