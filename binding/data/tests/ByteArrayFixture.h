// A core with the builtin and player blocks, whose ByteArray natives and
// class the generated tables bind to the native types, and helpers that make
// arrays, fill them and read their bytes back.
#pragma once

#include <string>
#include <vector>

#include "library/player/tests/PlayerBlockFixture.h"
#include "binding/data/ByteArrayObject.h"

namespace velmora::test {

// The text holds the part (an error message its argument, say).
inline bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

class ByteArrayTest : public PlayerBlockTest {
 protected:
  // A new ByteArray as a script constructs it.
  Atom newArray() { return construct(classNamed("plumo.utils", "ByteArray")); }
  static ByteArrayObject* arrayOf(Atom value) {
    return dynamic_cast<ByteArrayObject*>(static_cast<ScriptObject*>(atomPtr(value)));
  }
  static ByteArrayFile& fileOf(Atom value) { return arrayOf(value)->file(); }
  // An array holding the bytes, its position 0.
  Atom arrayWith(const std::vector<uint8_t>& bytes) {
    const Atom a = newArray();
    ByteArrayFile& f = fileOf(a);
    if (!bytes.empty()) f.write(bytes.data(), uint32_t(bytes.size()));
    f.position = 0;
    return a;
  }
  static std::vector<uint8_t> bytesOf(Atom value) {
    ByteArrayFile& f = fileOf(value);
    return {f.data(), f.data() + f.length()};
  }
  // The text of what f threw, "" when it returned.
  template <class F>
  std::string errorOf(F&& f) {
    return thrown([&] { f(); });
  }
  // The text of what the public member threw when called, "" when it
  // returned.
  std::string callError(Atom object, const char* local, std::vector<Atom> args) {
    const Multiname n = name("", local);
    args.insert(args.begin(), object);
    return thrown([&] {
      VTable* vtable = aotReceiverVTable(main, object);
      top->callPropertyByBinding(object, &n, int32_t(args.size() - 1), args.data(), vtable,
                                 top->lookupBinding(vtable->traits, &n));
    });
  }
};

}  // namespace velmora::test
