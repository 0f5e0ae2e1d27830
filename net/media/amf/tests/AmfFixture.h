// A player core with its first top level for the AMF codec tests: values
// written through one test writer per call (both encodings), bytes read
// through one test reader, the movie version the version-10 types depend
// on, and the values a test builds (objects, arrays, dates, functions).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/media/amf/tests/AmfTestStreams.h"
#include "player/classes/core/tests/PlayerCoreFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora::test {

class AmfTest : public PlayerCoreTestWith<ArgumentTexts> {
 protected:
  enum Encoding { kAmf0, kAmf3 };

  // The version the running movie reports (10 unless a test changes it).
  void setMovieVersion(int32_t version) {
    services.classic.contextVersion = version;
    player->m_currentActionContext = reinterpret_cast<::player::ActionContext*>(&m_contextStandIn);
  }
  void SetUp() override {
    PlayerCoreTestWith::SetUp();
    setMovieVersion(10);
  }
  void TearDown() override {
    player->m_currentActionContext = nullptr;
    PlayerCoreTestWith::TearDown();
  }

  std::vector<uint8_t> write(Encoding encoding, const std::vector<Atom>& values, bool strictArrays = false) {
    ByteVectorOutput out(top, strictArrays);
    for (Atom v : values) {
      if (encoding == kAmf3) out.amf3().writeAmf3Value(v);
      else out.amf0().writeValue(v);
    }
    return out.bytes;
  }
  Atom read(Encoding encoding, const std::vector<uint8_t>& bytes) {
    ByteVectorInput in(top, bytes);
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
  std::string errorId(const std::function<void()>& fn) {
    const std::string described = error(fn);
    return described.substr(0, described.find(':'));
  }

 private:
  int m_contextStandIn = 0;
};

}  // namespace velmora::test
