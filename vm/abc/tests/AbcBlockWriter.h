// A writer of whole byte-code blocks for the parser tests: every section in
// order, each entry described by a small record, the bytes written with
// ByteBuffer. Indexes are those of the format (constant pools 1-based,
// methods, classes and scripts 0-based). Tests change one record or patch
// the written bytes to make a corrupt block.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vm/abc/ByteBuffer.h"

namespace velmora::testing {

struct AbcWriter {
  struct Trait {
    uint32_t name = 0;     // multiname index
    uint8_t kind = 0;      // kind byte (low 4 bits the kind, 0x10 final, 0x20 override, 0x40 metadata)
    uint32_t id = 0;       // slot or dispatch id
    uint32_t index = 0;    // method or class index (kinds 1 to 4)
    uint32_t type = 0;     // slot type (kinds 0 and 6)
    uint32_t value = 0;    // value index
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
  };

  uint32_t string(const std::string& s) { strings.push_back(s); return uint32_t(strings.size()); }
  uint32_t ns(uint8_t kind, uint32_t uri) { namespaces.push_back({kind, uri}); return uint32_t(namespaces.size()); }
  uint32_t nsSet(std::vector<uint32_t> members) { nsSets.push_back(std::move(members)); return uint32_t(nsSets.size()); }
  uint32_t name(uint8_t kind, std::vector<uint32_t> fields) {
    names.push_back({kind, std::move(fields)});
    return uint32_t(names.size());
  }
  uint32_t qname(uint32_t nsIndex, const std::string& local) { return name(7, {nsIndex, string(local)}); }
  uint32_t method(Method m) { methods.push_back(std::move(m)); return uint32_t(methods.size() - 1); }
  uint32_t method() { return method(Method()); }
  uint32_t metadataEntry(Metadata m) { metadata.push_back(std::move(m)); return uint32_t(metadata.size() - 1); }
  uint32_t addClass(Class c) { classes.push_back(std::move(c)); return uint32_t(classes.size() - 1); }
  uint32_t script(Script s) { scripts.push_back(std::move(s)); return uint32_t(scripts.size() - 1); }
  void body(Body b) { bodies.push_back(std::move(b)); }

  std::vector<uint8_t> write() const {
    ByteList out(nullptr);
    auto u8 = [&](uint32_t v) { out.add(uint8_t(v)); };
    auto u30 = [&](uint32_t v) { ByteBuffer::writeU30(out, v); };
    auto pool = [&](size_t n) { u30(n ? uint32_t(n + 1) : 0); };
    auto traitsList = [&](const std::vector<Trait>& list) {
      u30(uint32_t(list.size()));
      for (const Trait& t : list) {
        u30(t.name);
        u8(t.kind);
        const uint8_t kind = t.kind & 0x0F;
        u30(t.id);
        if (kind == 0 || kind == 6) {
          u30(t.type);
          u30(t.value);
          if (t.value) u8(t.valueKind);
        } else {
          u30(t.index);
        }
        if (t.kind & 0x40) {
          u30(uint32_t(t.metadata.size()));
          for (uint32_t m : t.metadata) u30(m);
        }
      }
    };
    for (int shift = 0; shift < 32; shift += 8) u8(version >> shift);
    pool(ints.size());
    for (int32_t v : ints) u30(uint32_t(v));
    pool(uints.size());
    for (uint32_t v : uints) u30(v);
    pool(doubles.size());
    for (double v : doubles) {
      uint8_t raw[8];
      std::memcpy(raw, &v, 8);
      for (uint8_t b : raw) u8(b);
    }
    pool(strings.size());
    for (const std::string& s : strings) {
      u30(uint32_t(s.size()));
      for (char c : s) u8(uint8_t(c));
    }
    pool(namespaces.size());
    for (auto [kind, uri] : namespaces) u8(kind), u30(uri);
    pool(nsSets.size());
    for (const auto& set : nsSets) {
      u30(uint32_t(set.size()));
      for (uint32_t n : set) u30(n);
    }
    pool(names.size());
    for (const auto& [kind, fields] : names) {
      u8(kind);
      for (uint32_t f : fields) u30(f);
    }
    u30(uint32_t(methods.size()));
    for (const Method& m : methods) {
      u30(uint32_t(m.params.size()));
      u30(m.returnType);
      for (uint32_t p : m.params) u30(p);
      u30(m.name);
      u8(m.flags);
      if (m.flags & 0x08) {
        u30(uint32_t(m.options.size()));
        for (auto [index, kind] : m.options) u30(index), u8(kind);
      }
      if (m.flags & 0x80) {
        for (size_t i = 0; i < m.params.size(); ++i) u30(0);
      }
    }
    u30(uint32_t(metadata.size()));
    for (const Metadata& m : metadata) {
      u30(m.name);
      u30(uint32_t(m.items.size()));
      for (auto [k, v] : m.items) u30(k), u30(v);
    }
    u30(uint32_t(classes.size()));
    for (const Class& c : classes) {
      u30(c.name);
      u30(c.super);
      u8(c.flags);
      if (c.flags & 0x08) u30(c.protectedNs);
      u30(uint32_t(c.interfaces.size()));
      for (uint32_t i : c.interfaces) u30(i);
      u30(c.iinit);
      traitsList(c.traits);
    }
    for (const Class& c : classes) {
      u30(c.cinit);
      traitsList(c.classTraits);
    }
    u30(uint32_t(scripts.size()));
    for (const Script& s : scripts) {
      u30(s.init);
      traitsList(s.traits);
    }
    u30(uint32_t(bodies.size()));
    for (const Body& b : bodies) {
      for (uint32_t v : {b.method, b.maxStack, b.localCount, b.initScope, b.maxScope, b.codeLength}) u30(v);
      for (uint32_t i = 0; i < b.codeLength; ++i) u8(0x47);  // returnvoid
      u30(uint32_t(b.handlers.size()));
      for (const Handler& h : b.handlers) u30(h.from), u30(h.to), u30(h.target), u30(h.type), u30(h.name);
      traitsList(b.traits);
    }
    u8(0);  // a trailing byte: a string may not end at the block's end
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
  }

  uint32_t version = (46u << 16) | 16u;
  std::vector<int32_t> ints;
  std::vector<uint32_t> uints;
  std::vector<double> doubles;
  std::vector<std::string> strings;
  std::vector<std::pair<uint8_t, uint32_t>> namespaces;
  std::vector<std::vector<uint32_t>> nsSets;
  std::vector<std::pair<uint8_t, std::vector<uint32_t>>> names;
  std::vector<Method> methods;
  std::vector<Metadata> metadata;
  std::vector<Class> classes;
  std::vector<Script> scripts;
  std::vector<Body> bodies;
};

}  // namespace velmora::testing
