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

// The player's host, keeping every Date it makes (counted).
struct DateKeepingHost : ClassicAmfHost {
  using ClassicAmfHost::ClassicAmfHost;
  ScriptObject* newDate(double t) override {
    ScriptObject* d = ClassicAmfHost::newDate(t);
    gc::rcIncrement(d);
    dates.push_back(d);
    return d;
  }
  std::vector<ScriptObject*> dates;
};

// Collection stays off here: these cases hold decoded values, onSync
// lists and shared objects' data in memory marking does not see, and some
// count on a reap freeing what only a count held.
class AmfTest : public NativesTest {
 public:
  AmfTest() { mode = gc::kGCModeDisabled; }
  void SetUp() override {
    NativesTest::SetUp();
    amfHost = std::make_unique<DateKeepingHost>(*calls, *objects, globals);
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
  ScriptObject* array(std::vector<ScriptAtom> values) {
    ScriptObject* a = objects->newArrayObject();
    gc::rcIncrement(a);
    for (const ScriptAtom& v : values) a->pushValue(v, 0);
    return a;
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
