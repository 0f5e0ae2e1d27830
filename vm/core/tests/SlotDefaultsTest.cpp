// Slot numbers and slot defaults of a block made by the declaration
// compiler: slot_defaults.as is compiled at test time, its stored block is
// parsed by the run time's parser, and (1) a same-block chain whose every
// level adds slots resolves, each slot with the number and offset of the
// generated header; (2) applySlotDefaults fills a raw collected block laid
// out like an object with each declared value in its storage form.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <unistd.h>

#include "vm/abc/AbcParser.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

void compiledStandIn() {}

// The constants of a generated header by "namespace::name" (kMethodCount and
// the like without a prefix).
std::map<std::string, uint32_t> headerConstants(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, uint32_t> constants;
  std::string line, ns;
  const std::string marker = "inline constexpr uint32_t ";
  while (std::getline(in, line)) {
    // The block's own namespace (velmora::abc::<name>) adds no prefix.
    if (line.rfind("namespace ", 0) == 0 && line.back() == '{' && line.find(':') == std::string::npos) {
      ns = line.substr(10, line.size() - 12) + "::";
    }
    if (line.rfind("} // namespace", 0) == 0) ns.clear();
    if (line.rfind(marker, 0) != 0) continue;
    const size_t equals = line.find(" = ");
    constants[ns + line.substr(marker.size(), equals - marker.size())] =
        uint32_t(std::stoul(line.substr(equals + 3)));
  }
  return constants;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SlotDefaultsTest : public TraitsTestBase {
 protected:
  void SetUp() override {
    TraitsTestBase::SetUp();
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string dir(exe, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    // One output per process: the cases of this fixture run in parallel.
    const std::string out = ::testing::TempDir() + "slot_defaults_" + std::to_string(getpid());
    const std::string command = dir + "/../tools/abcdecl/abcdecl --name sd --header " + out +
                                "Abc.h --source " + out + "Abc.cpp --abc " + out +
                                ".abc --header-include x.h " PLUMO_TEST_SCRIPTS "/slot_defaults.as";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    header = headerConstants(out + "Abc.h");
    bytes = fileBytes(out + ".abc");
    for (const char* suffix : {"Abc.h", "Abc.cpp", ".abc"}) std::remove((out + suffix).c_str());
    ASSERT_FALSE(bytes.empty());
    parse();
  }

  // Parses the block as the first one, its root classes standing for the
  // core's builtin types.
  void parse() {
    const uint32_t methods = header.at("kMethodCount"), scripts = header.at("kScriptCount");
    table.assign(methods, AotMethodEntry{&compiledStandIn, nullptr});
    scriptCells.assign(scripts, nullptr);
    activationCells.assign(methods, nullptr);
    descriptor.abcBytes = bytes.data();
    descriptor.abcLength = uint32_t(bytes.size());
    descriptor.methodTable = {table.data(), methods};
    descriptor.scriptCells = scriptCells.data();
    descriptor.activationCells = activationCells.data();
    descriptor.scriptCount = scripts;
    AotBinding binding = aotBindingMake(core, &descriptor, 0, 0);
    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(bytes.data(), bytes.size());
    pool = AbcParser::decodeAbc(core, buffer, nullptr, nullptr, &binding, 1);
    aotBindingRelease(binding);
    ASSERT_NE(pool, nullptr);
    pools.push_back(hold(pool));
    // The first block binds the core's builtin types by name: the block's
    // root classes stand for them.
    for (uint8_t code : {kBuiltinClass, kBuiltinInt, kBuiltinUint, kBuiltinNumber, kBuiltinBoolean,
                         kBuiltinString, kBuiltinNamespace}) {
      ASSERT_NE(core->builtinTraits().traits[code], nullptr) << int(code);
    }
  }

  Traits* instanceOf(const char* cls) {
    return pool->classes[header.at(std::string("cls::") + cls)]->itraits;
  }
  Traits* classSideOf(const char* cls) { return pool->classes[header.at(std::string("cls::") + cls)]; }

  // The slot a C++ slot name ("Derived_flag", "Derived_static_title")
  // stands for in the side's bindings.
  uint32_t runtimeSlot(Traits* side, const std::string& cppName) {
    std::string local = cppName.substr(cppName.find('_') + 1);
    if (local.rfind("static_", 0) == 0) local = local.substr(7);
    const Binding b = side->getTraitsBindings()->findBindingByLocalName(core->internLatin1(local.c_str()));
    EXPECT_TRUE(bindingKind(b) == kBindVar || bindingKind(b) == kBindConst) << cppName;
    return bindingId(b);
  }

  std::vector<uint8_t> bytes;
  std::map<std::string, uint32_t> header;
  std::vector<AotMethodEntry> table;
  std::vector<void*> scriptCells, activationCells;
  AotAbcDescriptor descriptor{};
};

TEST_F(SlotDefaultsTest, SameBlockChainResolvesWithTheHeadersSlotsAndOffsets) {
  struct Side {
    const char* cls;
    bool classSide;
  } sides[] = {{"Base", false}, {"Derived", false}, {"Leaf", false}, {"Base", true}, {"Derived", true}};
  uint32_t checked = 0;
  for (const Side& s : sides) {
    Traits* side = s.classSide ? classSideOf(s.cls) : instanceOf(s.cls);
    try {
      side->resolveWithBases(toplevel);
    } catch (const VerifyFailure& e) {
      FAIL() << s.cls << (s.classSide ? "$" : "") << " raised VerifyError #" << e.id;
    }
    TraitsBindings* tb = side->getTraitsBindings();
    const std::string prefix = std::string("slot::") + s.cls + "_";
    for (const auto& [key, id] : header) {
      if (key.rfind(prefix, 0) != 0) continue;
      const std::string name = key.substr(6);
      if ((name.find("_static_") != std::string::npos) != s.classSide) continue;
      const uint32_t slot = runtimeSlot(side, name);
      EXPECT_EQ(slot + 1, id) << name;
      EXPECT_EQ(tb->slotOffset(slot) - tb->newSlotStart(), header.at("slotOffset::" + name)) << name;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 19u);
}

// What one slot must hold after the defaults are applied.
struct Expected {
  const char* slot;  // C++ slot name
  enum Form { Int, Uint, Bool, Number, Zero, AtomWord, Text, NamespaceUri } form;
  double number = 0;
  const char* text = nullptr;
};

TEST_F(SlotDefaultsTest, DefaultsAreStoredInTheirStorageFormsWhereTheyDifferFromZero) {
  Traits* leaf = instanceOf("Leaf");
  Traits* derivedClass = classSideOf("Derived");
  leaf->resolveWithBases(toplevel);
  derivedClass->resolveWithBases(toplevel);
  const Expected instanceSlots[] = {
      {"Base_count", Expected::Int, -7},
      {"Base_label", Expected::Text, 0, "base"},
      {"Base_ratio", Expected::Number, NAN},  // no value: NaN
      {"Derived_flag", Expected::Bool, 1},
      {"Derived_anything", Expected::AtomWord, double(makeIntAtom(12))},
      {"Derived_nothing", Expected::AtomWord, double(kNullObjectAtom)},
      {"Derived_negativeZero", Expected::Zero},
      {"Derived_notANumber", Expected::Number, NAN},
      {"Derived_big", Expected::Int, 2147483647},
      {"Derived_where", Expected::NamespaceUri, 0, "urn:defaults"},
      {"Derived_zero", Expected::Zero},
      {"Derived_absent", Expected::Zero},
      {"Derived_off", Expected::Zero},
      {"Derived_untyped", Expected::AtomWord, double(kUndefinedAtom)},  // undefined, not the zeroed null
      {"Leaf_last", Expected::Uint, 3},
      {"Leaf_text", Expected::Text, 0, "leaf"},
  };
  const Expected staticSlots[] = {
      {"Derived_static_title", Expected::Text, 0, "derived"},
      {"Derived_static_half", Expected::Number, 0.5},
  };
  struct Object {
    Traits* traits;
    const Expected* begin;
    const Expected* end;
  } objects[] = {{leaf, std::begin(instanceSlots), std::end(instanceSlots)},
                 {derivedClass, std::begin(staticSlots), std::end(staticSlots)}};
  // The first object of each type is filled by the walk of its trait list,
  // the second by the stores that walk kept on the type: both the same.
  for (int round = 0; round < 2; ++round)
    for (const Object& o : objects) {
      SCOPED_TRACE(round == 0 ? "the first object (the walk)" : "a later object (the kept stores)");
      const uint32_t size = o.traits->totalSize();
      auto* object = static_cast<uint8_t*>(gc->alloc(size, gc::kGCContainsPointers | gc::kGCZero));
      hold(object);
      applySlotDefaults(o.traits, object);
      TraitsBindings* tb = o.traits->getTraitsBindings();
      std::vector<bool> covered(size);
      for (const Expected* e = o.begin; e != o.end; ++e) {
        const uint32_t slot = runtimeSlot(o.traits, e->slot);
        const uint32_t offset = tb->slotOffset(slot);
        const SlotStorage storage = tb->slotStorage(slot);
        const uint32_t width = storage >= kSlotInt && storage != kSlotNumber ? 4 : 8;
        ASSERT_LE(offset + width, size) << e->slot;
        for (uint32_t b = 0; b < width; ++b) covered[offset + b] = true;
        const uint8_t* at = object + offset;
        int32_t i;
        uint32_t u;
        double d;
        uintptr_t word;
        std::memcpy(&i, at, 4), std::memcpy(&u, at, 4), std::memcpy(&d, at, 8), std::memcpy(&word, at, 8);
        switch (e->form) {
          case Expected::Int:
            EXPECT_EQ(i, int32_t(e->number)) << e->slot;
            break;
          case Expected::Uint:
            EXPECT_EQ(u, uint32_t(e->number)) << e->slot;
            break;
          case Expected::Bool:
            EXPECT_EQ(u, 1u) << e->slot;
            break;
          case Expected::Number:
            if (std::isnan(e->number)) EXPECT_TRUE(std::isnan(d)) << e->slot;
            else EXPECT_EQ(d, e->number) << e->slot;
            break;
          case Expected::Zero:
            EXPECT_EQ(width == 4 ? uintptr_t(u) : word, 0u) << e->slot << " is left zeroed";
            break;
          case Expected::AtomWord:
            EXPECT_EQ(word, uintptr_t(e->number)) << e->slot;
            break;
          case Expected::Text: {
            // A String slot holds the pointer, a `*` slot the string atom.
            if (storage == kSlotAtom) {
              EXPECT_TRUE(atomIsString(word)) << e->slot;
            }
            auto* s =
                static_cast<String*>(storage == kSlotAtom ? atomPtr(word) : reinterpret_cast<void*>(word));
            ASSERT_NE(s, nullptr) << e->slot;
            EXPECT_STREQ(Utf8StringCopy(s).c_str(), e->text) << e->slot;
            break;
          }
          case Expected::NamespaceUri: {
            auto* ns = reinterpret_cast<Namespace*>(word);
            ASSERT_NE(ns, nullptr) << e->slot;
            EXPECT_STREQ(Utf8StringCopy(ns->uri()).c_str(), e->text) << e->slot;
            break;
          }
        }
      }
      // Nothing outside the declared slots was written.
      for (uint32_t b = 0; b < size; ++b) {
        if (covered[b]) continue;
        EXPECT_EQ(object[b], 0) << "byte " << b << " of " << o.traits->totalSize();
      }
    }
  // A type that declares no value to store is marked after its first walk
  // and skipped for later objects; one that does keeps the walk's stores.
  EXPECT_TRUE(instanceOf("Object")->flags() & Traits::kNoSlotDefaults);
  EXPECT_EQ(instanceOf("Object")->slotDefaultStores(), nullptr);
  for (const char* name : {"Base", "Derived", "Leaf"}) {
    EXPECT_FALSE(instanceOf(name)->flags() & Traits::kNoSlotDefaults) << name;
    EXPECT_NE(instanceOf(name)->slotDefaultStores(), nullptr) << name;
  }
}

}  // namespace
}  // namespace velmora::test
