// A writer of whole byte-code blocks for the parser tests: every section in
// order, each entry described by a small record, the bytes written with
// the tests' one block writer (TestBlockWriter.h). Indexes are those of the format (constant pools 1-based,
// methods, classes and scripts 0-based). Tests change one record or patch
// the written bytes to make a corrupt block.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vm/abc/tests/TestBlockWriter.h"

namespace velmora::test {

struct AbcWriter : TestPools {
  struct Trait {
    uint32_t name = 0;   // multiname index
    uint8_t kind = 0;    // kind byte (low 4 bits the kind, 0x10 final, 0x20 override, 0x40 metadata)
    uint32_t id = 0;     // slot or dispatch id
    uint32_t index = 0;  // method or class index (kinds 1 to 4)
    uint32_t type = 0;   // slot type (kinds 0 and 6)
    uint32_t value = 0;  // value index
    uint8_t valueKind = 0;
    std::vector<uint32_t> metadata = {};
  };
  struct Method {
    uint32_t returnType = 0;
    std::vector<uint32_t> params = {};
    uint32_t name = 0;
    uint8_t flags = 0;
    std::vector<std::pair<uint32_t, uint8_t>> options = {};
  };
  struct Metadata {
    uint32_t name = 0;
    std::vector<std::pair<uint32_t, uint32_t>> items = {};
  };
  struct Class {
    uint32_t name = 0;
    uint32_t super = 0;
    uint8_t flags = 0;
    uint32_t protectedNs = 0;
    std::vector<uint32_t> interfaces = {};
    uint32_t iinit = 0;
    std::vector<Trait> traits = {};
    uint32_t cinit = 0;
    std::vector<Trait> classTraits = {};
  };
  struct Script {
    uint32_t init = 0;
    std::vector<Trait> traits = {};
  };
  struct Handler {
    uint32_t from = 0, to = 0, target = 0, type = 0, name = 0;
  };
  struct Body {
    uint32_t method = 0;
    uint32_t maxStack = 1, localCount = 1, initScope = 0, maxScope = 1;
    uint32_t codeLength = 0;
    std::vector<Handler> handlers = {};
    std::vector<Trait> traits = {};
    // A raw body: these bytes are the code (codeLength is ignored); empty
    // writes codeLength returnvoids.
    std::vector<uint8_t> code = {};
  };

  uint32_t method(Method m) {
    methods.push_back(std::move(m));
    return uint32_t(methods.size() - 1);
  }
  uint32_t method() { return method(Method()); }
  uint32_t metadataEntry(Metadata m) {
    metadata.push_back(std::move(m));
    return uint32_t(metadata.size() - 1);
  }
  uint32_t addClass(Class c) {
    classes.push_back(std::move(c));
    return uint32_t(classes.size() - 1);
  }
  uint32_t script(Script s) {
    scripts.push_back(std::move(s));
    return uint32_t(scripts.size() - 1);
  }
  void body(Body b) { bodies.push_back(std::move(b)); }

  std::vector<uint8_t> write() const {
    TestBlockWriter out;
    auto traitsList = [&](const std::vector<Trait>& list) {
      out.u30(uint32_t(list.size()));
      for (const Trait& t : list) {
        const bool slot = isSlotTraitKind(traitKindOf(t.kind));
        out.trait(t.name, t.kind, t.id, slot ? t.type : t.index, t.value, t.valueKind, t.metadata);
      }
    };
    out.version(version);
    out.pools(*this, true);
    out.u30(uint32_t(methods.size()));
    for (const Method& m : methods) out.methodRecord(m.returnType, m.params, m.name, m.flags, m.options);
    out.u30(uint32_t(metadata.size()));
    for (const Metadata& m : metadata) {
      out.u30(m.name);
      out.u30(uint32_t(m.items.size()));
      // Every key, then every value.
      for (auto [k, v] : m.items) out.u30(k);
      for (auto [k, v] : m.items) out.u30(v);
    }
    out.u30(uint32_t(classes.size()));
    for (const Class& c : classes) {
      out.instanceRecord(c.name, c.super, c.flags, c.protectedNs, c.interfaces, c.iinit);
      traitsList(c.traits);
    }
    for (const Class& c : classes) {
      out.u30(c.cinit);
      traitsList(c.classTraits);
    }
    out.u30(uint32_t(scripts.size()));
    for (const Script& s : scripts) {
      out.u30(s.init);
      traitsList(s.traits);
    }
    out.u30(uint32_t(bodies.size()));
    for (const Body& b : bodies) {
      const uint32_t codeLength = b.code.empty() ? b.codeLength : uint32_t(b.code.size());
      for (uint32_t v : {b.method, b.maxStack, b.localCount, b.initScope, b.maxScope, codeLength}) out.u30(v);
      if (b.code.empty()) {
        for (uint32_t i = 0; i < b.codeLength; ++i) out.u8(0x47);  // returnvoid
      }
      for (uint8_t byte : b.code) out.u8(byte);
      out.u30(uint32_t(b.handlers.size()));
      for (const Handler& h : b.handlers) {
        for (uint32_t v : {h.from, h.to, h.target, h.type, h.name}) out.u30(v);
      }
      traitsList(b.traits);
    }
    out.u8(0);  // a trailing byte: a string may not end at the block's end
    return std::move(out.bytes);
  }

  uint32_t version = kAbcVersion4616;
  std::vector<Method> methods;
  std::vector<Metadata> metadata;
  std::vector<Class> classes;
  std::vector<Script> scripts;
  std::vector<Body> bodies;
};

}  // namespace velmora::test
