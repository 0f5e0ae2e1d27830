// A player core with its first top level for the AMF codec tests: values
// written through one stream writer per call (both encodings), bytes read
// through one stream reader, the movie version the version-10 types depend
// on, and the values a test builds (objects, arrays, dates, functions).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/BodyRef.h"
#include "binding/amf/tests/AmfStreams.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {

class AmfTest : public PlayerCoreTestWith<ArgumentTexts> {
 protected:
  enum Encoding { kAmf0, kAmf3 };

  // The version the running movie reports (10 unless a test changes it).
  void setMovieVersion(int32_t version) {
    services.classic.contextVersion = version;
    player->m_state.actionContext = reinterpret_cast<::player::ActionContext*>(&m_contextStandIn);
  }
  void SetUp() override {
    PlayerCoreTestWith::SetUp();
    setMovieVersion(10);
    m_made = nullptr;
  }
  void TearDown() override {
    player->m_state.actionContext = nullptr;
    PlayerCoreTestWith::TearDown();
  }

  std::vector<uint8_t> write(Encoding encoding, const std::vector<Atom>& values, bool strictArrays = false) {
    AmfByteOutput out(top, strictArrays);
    for (Atom v : values) {
      if (encoding == kAmf3) out.amf3().writeAmf3Value(v);
      else out.amf0().writeValue(v);
    }
    return out.bytes();
  }
  Atom read(Encoding encoding, const std::vector<uint8_t>& bytes) {
    AmfByteInput in(top, bytes);
    return encoding == kAmf3 ? in.amf3().readValue() : in.amf0().readValue();
  }
  static std::string hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
      if (!text.empty()) text += ' ';
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
    return text;
  }
  static std::vector<uint8_t> bytes(const std::string& hexText) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hexText.size();) {
      if (hexText[i] == ' ') {
        ++i;
        continue;
      }
      out.push_back(uint8_t(std::stoi(hexText.substr(i, 2), nullptr, 16)));
      i += 2;
    }
    return out;
  }

  ScriptObject* object() { return top->constructWithSignature(top->objectClass()); }
  ArrayObject* array(const std::vector<Atom>& elements) {
    ArrayObject* a = top->arrayClass()->newArray(0);
    for (Atom e : elements) a->push(&e, 1);
    return a;
  }
  Atom date(double time) { return static_cast<DateClass*>(top->dateClass())->newDate(time)->asAtom(); }
  Atom number(double value) { return core->doubleToAtom(value); }
  Atom string(const std::string& utf8) { return core->newStringFromUtf8WithLength(utf8)->asAtom(); }
  // A function value: a package function of the player block.
  Atom function() { return top->getDefinitionByName(domainEnv, str("plumo.utils.escapeMultiByte")); }
  void set(ScriptObject* o, const char* name, Atom value) {
    top->setPublicProperty(o->asAtom(), name, value);
  }
  Atom get(Atom o, const char* name) { return top->getPublicProperty(o, name); }
  ScriptObject* objectOf(Atom value) { return static_cast<ScriptObject*>(atomPtr(value)); }
  std::string textOf(Atom value) { return text(atomToString(core, value)); }
  // The class error() describes without its message ("RangeError 2006").
  std::string errorId(base::test::BodyRef fn) {
    const std::string described = error(fn);
    return described.substr(0, described.find(':'));
  }

  // The text of the graph reachable from a value, as amf_codec.py writes
  // it: objects numbered by first visit, members sorted by the UTF-8 bytes
  // of their names, numbers and dates by their bits, strings by their
  // UTF-8 in hex.
  std::string graphText(Atom value) {
    std::vector<Atom> seen;
    return graphText(value, seen);
  }

  // A random graph of plain objects, arrays, dates, strings (non-BMP ones
  // included), numbers of both forms and shared references.
  Atom randomGraph(std::mt19937& rng, int depth, std::vector<Atom>& made) {
    static const char* const kTexts[] = {
        "", "a", "b", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
    static const double kDoubles[] = {0.5, -0.0, 1e300, -2.25, 1099511627776.0, 3.0};
    static const char* const kNames[] = {"p", "q", "\xC3\xA9", "r2"};
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    switch (pick(depth < 4 ? 12 : 7)) {
      case 0: {
        const Atom simple[] = {kUndefinedAtom, kNullObjectAtom, kTrueAtom, kFalseAtom};
        return simple[pick(4)];
      }
      case 1:
        return core->intToAtom(int32_t(pick(1u << 29)) - (1 << 28));
      case 2:
        return number(kDoubles[pick(6)]);
      case 3:
      case 4:
        return string(std::string(kTexts[pick(6)]) + kTexts[pick(6)]);
      case 5:
        return date(double(int64_t(pick(1u << 31)) * 4000 - 1000000000000));
      case 6:
        if (!made.empty()) return made[pick(uint32_t(made.size()))];
        return kNullObjectAtom;
      case 7:
      case 8: {
        ArrayObject* a = array({});
        holdMade(made, a->asAtom());
        for (uint32_t n = pick(4); n; --n) {
          const Atom element = randomGraph(rng, depth + 1, made);
          a->push(&element, 1);
        }
        return a->asAtom();
      }
      default: {
        ScriptObject* o = object();
        holdMade(made, o->asAtom());
        for (uint32_t n = pick(3); n; --n) set(o, kNames[pick(4)], randomGraph(rng, depth + 1, made));
        return o->asAtom();
      }
    }
  }

 private:
  // An object a random graph made, named by `made` for later graphs to
  // share: the list is no memory the collector scans, so the object is also
  // held by an array the global object keeps for the test.
  void holdMade(std::vector<Atom>& made, Atom object) {
    made.push_back(object);
    if (!m_made) {
      m_made = array({});
      set(top->global(), "madeObjects", m_made->asAtom());
    }
    m_made->push(&object, 1);
  }
  ArrayObject* m_made = nullptr;

  static std::string hexText(const char* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) out += {kDigits[uint8_t(data[i]) >> 4], kDigits[uint8_t(data[i]) & 15]};
    return out;
  }
  static std::string bitsText(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
  }
  std::string utf8Hex(Atom value) {
    const Utf8StringCopy copy(atomToString(core, value));
    return hexText(copy.c_str(), size_t(copy.length()));
  }
  std::string graphText(Atom value, std::vector<Atom>& seen) {
    if (atomIsUndefined(value)) return "u";
    if (atomIsNull(value)) return "n";
    if (atomIsBoolean(value)) return value == kTrueAtom ? "t" : "f";
    if (atomIsNumber(value)) return "d" + bitsText(atomToNumber(value));
    if (atomIsString(value)) return "s" + utf8Hex(value);
    const auto found = std::find(seen.begin(), seen.end(), value);
    if (found != seen.end()) return "r" + std::to_string(found - seen.begin());
    seen.push_back(value);
    ScriptObject* o = objectOf(value);
    if (auto* d = dynamic_cast<DateObject*>(o)) return "D" + bitsText(d->value());
    const bool isArray = dynamic_cast<ArrayObject*>(o) != nullptr;
    std::vector<std::pair<std::string, Atom>> members;
    for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i))
      members.emplace_back(utf8Hex(o->nextName(i)), o->nextValue(i));
    // Hex digits sort as the bytes they spell.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = isArray ? "[" : "{";
    for (const auto& [name, member] : members) out += "s" + name + "=" + graphText(member, seen) + ",";
    return out + (isArray ? "]" : "}");
  }

  int m_contextStandIn = 0;
};

}  // namespace velmora::test
