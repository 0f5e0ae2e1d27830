// AvmCore construction and teardown, the constant strings and the collector
// callback.
#include "vm/core/AvmCore.h"

#include <array>
#include <typeinfo>

#include "gc/WriteBarrier.h"
#include "vm/core/String.h"

namespace velmora {

namespace {

// The texts of the one-unit strings: static strings point into this table.
constexpr std::array<char, 128> kAsciiUnits = [] {
  std::array<char, 128> units{};
  for (int i = 0; i < 128; ++i) units[i] = static_cast<char>(i);
  return units;
}();

}  // namespace

void AvmCore::GCInterface::beforeSweep() {
  if (core) core->beforeSweep();
}

void AvmCore::GCInterface::afterSweep() {
  if (core) core->afterSweep();
}

AvmCore::AvmCore(gc::GC* gc) : gc::GCRoot(gc), m_console(nullptr), m_gc(gc), m_gcInterface(gc) {
  m_gcInterface.core = this;
  m_console.setCore(this);
  makeConstantStrings();
}

AvmCore::~AvmCore() {
  m_gcInterface.core = nullptr;
  releaseConstantStrings();
}

AvmCore* AvmCore::fromGC(gc::GC* gc) {
  for (gc::GCCallback* callback = gc->callbacks(); callback; callback = callback->next) {
    if (typeid(*callback) == typeid(GCInterface)) return static_cast<GCInterface*>(callback)->core;
  }
  return nullptr;
}

void AvmCore::makeConstantStrings() {
  setCounted(m_nullString, newConstantString(this, "null", 4, kWidth8, true));
  for (uint32_t unit = 0; unit < 128; ++unit) {
    setCounted(m_cachedChars[unit], newConstantString(this, &kAsciiUnits[unit], 1, kWidth8, true));
  }
  // Last: until it exists, creating an empty text makes a string of its own.
  setCounted(m_emptyString, newConstantString(this, "", 0, kWidth8, true));
}

void AvmCore::releaseConstantStrings() {
  for (int unit = 127; unit >= 0; --unit) setCounted(m_cachedChars[unit], nullptr);
  setCounted(m_nullString, nullptr);
  setCounted(m_emptyString, nullptr);
}

void AvmCore::setCounted(String*& slot, String* value) {
  gc::rcDecrement(slot);
  slot = value;
  gc::rcIncrement(value);
}

}  // namespace velmora
