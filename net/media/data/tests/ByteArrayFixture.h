// A core with the builtin and player blocks whose ByteArray natives and
// class are bound to the native types (the rows of ByteArrayNatives laid
// over the generated tables), and helpers that make arrays, fill them and
// read their bytes back.
#pragma once

#include <string>
#include <vector>

#include "library/player/tests/PlayerBlockFixture.h"
#include "net/media/data/ByteArrayNatives.h"
#include "net/media/data/ByteArrayObject.h"

namespace velmora::test {

class ByteArrayTest : public PlayerBlockTest {
 protected:
  void SetUp() override {
    overlayByteArrayNatives(abc::player::kNativeMethods, abc::player::kNativeClasses, m_methods, m_classes);
    nativeMethodRows = m_methods.data();
    nativeClassRows = m_classes.data();
    PlayerBlockTest::SetUp();
  }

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

 private:
  std::vector<AotNativeMethodEntry> m_methods;
  std::vector<AotNativeClassEntry> m_classes;
};

}  // namespace velmora::test
