// Test support of the AMF0 codec: a classic player's calls and global
// objects (the natives' fixture) with the codec's host over them, a
// registered class "Registered", and helpers that write a value to bytes
// and read bytes back into an owned atom.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ClassicDate.h"

namespace classic::test {

// The player's host, keeping every Date it makes (counted, and in the
// case's rooted list: a Date a cut input leaves unstored is held by the
// list alone).
struct DateKeepingHost : ClassicAmfHost {
  DateKeepingHost(ClassicCalls& calls, ClassicGlobalObjects& objects, ClassicGlobals& registry,
                  KeptValues& kept)
      : ClassicAmfHost(calls, objects, registry), kept(kept) {}
  ScriptObject* newDate(double t) override {
    ScriptObject* d = kept.keep(ClassicAmfHost::newDate(t));
    gc::rcIncrement(d);
    dates.push_back(d);
    return d;
  }
  KeptValues& kept;
  std::vector<ScriptObject*> dates;
};

// Collection runs (and the stress with it), as in the natives' fixture:
// what a case makes or decodes is kept in the rooted list, since the cases
// hold it in locals and containers marking does not see.
class AmfTest : public NativesTest {
 public:
  void SetUp() override {
    NativesTest::SetUp();
    amfHost = std::make_unique<DateKeepingHost>(*calls, *objects, globals, kept);
    registeredClass = native([](ScriptObject*, void* record) {
      ScriptObject* made = objectOfAtom(call(record)->thisValue);
      if (made) made->setNumberNamed("constructed", 1);
    });
    registeredClass->setRegisteredClassName("Registered");
    set(registeredClass, "prototype", value(object()));
    globals.registered = registeredClass;
  }
  void TearDown() override {
    for (ScriptAtom& a : held) ScriptAtom::setUndefined(a);
    held.clear();
    // Dates run their release callback into the player: every one made or
    // read is released while the player lives.
    for (ScriptObject* d : dates) releaseNative(d);
    for (ScriptObject* d : amfHost->dates) releaseNative(d);
    amfHost.reset();
    NativesTest::TearDown();
  }

  // The bytes of one value (references cleared after it).
  std::vector<uint8_t> encode(const ScriptAtom& v, bool allowStrictArrays = false) {
    TCScriptVariableParser writer(*amfHost, allowStrictArrays);
    ScriptAtom copy = v;
    writer.writeValue(copy, true);
    const uint8_t* data = writer.buffer().data();
    return std::vector<uint8_t>(data, data + writer.buffer().position());
  }
  // One value read from the bytes, kept owned until the test ends; the
  // reader's error flag and marker are returned through the pointers.
  const ScriptAtom& decode(const std::vector<uint8_t>& bytes, bool* error = nullptr,
                           int32_t* marker = nullptr) {
    TCScriptVariableParser reader(bytes.data(), bytes.size(), *amfHost, false);
    held.emplace_back();
    const int32_t m = reader.readValue(held.back(), true);
    kept.keepAtom(held.back());
    if (error) *error = reader.buffer().failed();
    if (marker) *marker = m;
    return held.back();
  }
  static std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
    return out;
  }
  ScriptObject* date(double t) {
    ScriptObject* d = object();
    makeDateObject(d, t);
    dates.push_back(d);
    return d;
  }
  ScriptObject* typed() {
    ScriptObject* o = object();
    set(o, "constructor", value(registeredClass));
    return o;
  }

  std::unique_ptr<DateKeepingHost> amfHost;
  ScriptObject* registeredClass = nullptr;
  std::deque<ScriptAtom> held;
  std::vector<ScriptObject*> dates;
};

}  // namespace classic::test
