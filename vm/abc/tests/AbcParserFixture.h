// Shared by the parser, dump and binding tests: a compiled-block stand-in
// (descriptor, method table and cells over a written block), a parse that
// reports the VerifyError id it ends with, and the fixture block that uses
// every section.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "vm/abc/AbcParser.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/tests/AbcBlockWriter.h"
#include "vm/abc/tests/AbcFixture.h"

namespace velmora::test {

inline void compiledStandIn() {}

// A descriptor over its own copy of a block: compiled functions for the
// given methods, one zeroed cell per script and per method.
struct CompiledBlock {
  CompiledBlock(std::vector<uint8_t> block, uint32_t methodCount, uint32_t scriptCount,
                const std::set<uint32_t>& compiled)
      : bytes(std::move(block)), table(methodCount), scriptCells(scriptCount), activationCells(methodCount) {
    for (uint32_t m : compiled) {
      if (m < methodCount) table[m] = {&compiledStandIn, nullptr};
    }
    for (uint32_t i = 0; i < 20; ++i) descriptor.digest[i] = uint8_t(0xA0 + i);
    descriptor.abcBytes = bytes.data();
    descriptor.abcLength = uint32_t(bytes.size());
    descriptor.methodTable = {table.data(), methodCount};
    descriptor.scriptCells = scriptCells.data();
    descriptor.activationCells = activationCells.data();
    descriptor.scriptCount = scriptCount;
  }
  std::vector<uint8_t> stub() const {
    std::vector<uint8_t> s(4, 0);
    s.insert(s.end(), descriptor.digest, descriptor.digest + 20);
    return s;
  }

  std::vector<uint8_t> bytes;
  std::vector<AotMethodEntry> table;
  std::vector<void*> scriptCells;
  std::vector<void*> activationCells;
  AotAbcDescriptor descriptor{};
};

class ParserTest : public CoreTest, public AbcParts {
 protected:
  ParserTest() : AbcParts(runtime) {}
  // The id of the VerifyError the parse ends with, 0 when it succeeds, -1
  // for any other error. The bytes are parsed from a copy that outlives the
  // core: interned strings may keep pointing into a block's bytes.
  int32_t parse(const std::vector<uint8_t>& bytes, const AotBinding* binding, PoolObject** result = nullptr) {
    const std::vector<uint8_t>& kept = blocks.emplace_back(bytes);
    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(kept.data(), kept.size());
    PoolObject* pool = nullptr;
    const std::string error =
        thrown([&] { pool = AbcParser::decodeAbc(core, buffer, nullptr, nullptr, binding, 1); });
    if (result) *result = pool;
    lastError = error;
    if (error.empty()) return 0;
    const std::string prefix = "VerifyError: Error #";
    if (error.rfind(prefix, 0) != 0) return -1;
    return std::stoi(error.substr(prefix.size()));
  }

  std::string lastError;
  std::deque<std::vector<uint8_t>> blocks;

  // The block parsed into a domain through a binding with natives (a
  // builtin block) or without (a movie's); the error text, empty when the
  // parse succeeds.
  std::string parseInDomain(const CompiledBlock& block, Domain* domain, bool builtin,
                            PoolObject** result = nullptr) {
    AotBinding binding =
        aotBindingMake(core, &block.descriptor, builtin ? uint32_t(block.table.size()) : 0, builtin ? 1 : 0);
    const std::vector<uint8_t>& kept = blocks.emplace_back(block.bytes);
    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(kept.data(), kept.size());
    PoolObject* pool = nullptr;
    const std::string error =
        thrown([&] { pool = AbcParser::decodeAbc(core, buffer, nullptr, domain, &binding, 1); });
    aotBindingRelease(binding);
    if (result) *result = pool;
    return error;
  }

  // A movie-like binding (no natives) over a compiled block.
  AotBinding movieBinding(const CompiledBlock& block) {
    return aotBindingMake(core, &block.descriptor, 0, 0);
  }
  // The block parsed through a movie-like binding; null when the parse
  // failed (lastError and the console tell why).
  PoolObject* parseMovie(const CompiledBlock& block) {
    AotBinding binding = movieBinding(block);
    PoolObject* pool = nullptr;
    parse(block.bytes, &binding, &pool);
    aotBindingRelease(binding);
    return pool;
  }
};

// Indexes of the fixture block's pieces.
struct Fixture {
  static constexpr uint32_t kMethods = 12;
  static constexpr uint32_t kRun = 6, kGetter = 7, kSetter = 8, kScriptInit = 9, kActivation = 10,
                            kPlain = 11;
  AbcWriter w;
  uint32_t pkg, internal, secret, base, derived, iface, x, value, run, secretName;
};

// Base (sealed), IFace (interface) and Derived extends Base implements
// IFace, one script defining the three classes and a private slot, a
// compiled method with an activation and a plain method with a body and an
// exception handler. Methods 6, 7, 8 and 10 are compiled.
inline Fixture fixtureBlock() {
  Fixture f;
  AbcWriter& w = f.w;
  w.ints = {-5, 300};
  w.uints = {4000000000u};
  w.doubles = {1.5};
  const uint32_t empty = w.string("");
  const uint32_t pkgUri = w.string("pkg");
  f.pkg = w.ns(22, pkgUri);
  f.internal = w.ns(23, pkgUri);
  f.secret = w.ns(5, w.string("secret"));
  const uint32_t publicNs = w.ns(22, empty);
  const uint32_t set = w.nsSet({f.pkg, publicNs});
  f.base = w.qname(f.pkg, "Base");
  f.iface = w.qname(f.pkg, "IFace");
  f.derived = w.qname(f.pkg, "Derived");
  f.x = w.qname(publicNs, "x");
  f.run = w.qname(publicNs, "run");
  f.value = w.qname(publicNs, "value");
  f.secretName = w.qname(f.secret, "hidden");
  w.name(9, {w.string("tab\there\nnext"), set});
  w.name(15, {w.string("rt")});
  w.name(17, {});
  w.name(27, {set});
  w.name(29, {f.base, 1, f.x});

  for (uint32_t i = 0; i < Fixture::kMethods; ++i) w.method();
  w.methods[Fixture::kRun].name = w.string("run");
  w.methods[Fixture::kRun].params = {0, f.base};
  w.methods[Fixture::kRun].flags = 0x08;
  w.methods[Fixture::kRun].options = {{1, 3}};
  w.methods[Fixture::kActivation].flags = 0x02;

  const uint32_t event = w.metadataEntry({w.string("Event"), {{pkgUri, empty}}});
  const uint32_t dxns = w.metadataEntry({w.string("NeedsDxns"), {}});

  w.addClass({.name = f.base,
              .flags = 0x01,
              .iinit = 1,
              .traits = {{.name = f.x, .kind = 0, .id = 1, .value = 1, .valueKind = 3},
                         {.name = f.run, .kind = 0x51, .id = 1, .index = Fixture::kRun, .metadata = {event}}},
              .cinit = 0,
              .classTraits = {{.name = f.value, .kind = 6, .id = 1}}});
  w.addClass({.name = f.iface, .flags = 0x05, .iinit = 3, .cinit = 2});
  w.addClass(
      {.name = f.derived,
       .super = f.base,
       .flags = 0x08,
       .protectedNs = f.internal,
       .interfaces = {f.iface},
       .iinit = 5,
       .traits = {{.name = f.value, .kind = 0x62, .id = 2, .index = Fixture::kGetter, .metadata = {dxns}},
                  {.name = f.value, .kind = 3, .id = 3, .index = Fixture::kSetter}},
       .cinit = 4});
  w.script({.init = Fixture::kScriptInit,
            .traits = {{.name = f.base, .kind = 4, .id = 1, .index = 0},
                       {.name = f.iface, .kind = 4, .id = 2, .index = 1},
                       {.name = f.derived, .kind = 0x44, .id = 3, .index = 2, .metadata = {event}},
                       {.name = f.secretName, .kind = 0, .id = 4}}});
  w.body({.method = Fixture::kActivation, .traits = {{.name = f.x, .kind = 0, .id = 1}}});
  w.body({.method = Fixture::kPlain, .codeLength = 2, .handlers = {{0, 1, 1, 0, f.x}}});
  return f;
}

inline CompiledBlock fixtureCompiled(const Fixture& f) {
  return CompiledBlock(f.w.write(), Fixture::kMethods, 1,
                       {Fixture::kRun, Fixture::kGetter, Fixture::kSetter, Fixture::kActivation});
}

}  // namespace velmora::test
