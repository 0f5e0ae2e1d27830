// The request defaults' class object: the statics found by name and type,
// and the two natives of the class initializer (see the header).
#include "binding/net/URLRequestDefaultsClass.h"

#include <cstring>
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/system/CapabilitiesClasses.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

struct StaticOfDefault {
  const char* name;
  SlotStorage storage;
};

// In the order of URLRequestDefaultsClass::Default.
constexpr StaticOfDefault kStatics[] = {
    {"_followRedirects", kSlotBoolean}, {"_manageCookies", kSlotBoolean},   {"_authenticate", kSlotBoolean},
    {"_useCache", kSlotBoolean},        {"_cacheResponse", kSlotBoolean},   {"_idleTimeout", kSlotNumber},
    {"_userAgent", kSlotString},        {"_defaultUserAgent", kSlotString}, {"_loginCredentials", kSlotAtom},
};
static_assert(std::size(kStatics) == URLRequestDefaultsClass::kDefaultCount);

}  // namespace

URLRequestDefaultsClass::URLRequestDefaultsClass(VTable* cvtable) : PlayerClassClosure(cvtable) {
  for (uint32_t i = 0; i < kDefaultCount; ++i) {
    uint32_t word = 0;
    const bool found = findSlotOffsetByName(word, cvtable, kStatics[i].name);
    m_offsets[i] = found && (word & 7) == kStatics[i].storage ? (word >> 3) * 4 : kNotFound;
  }
}

bool URLRequestDefaultsClass::flag(Default which) const {
  if (!located(which)) return true;
  uint32_t value;
  std::memcpy(&value, at(which), sizeof value);
  return value != 0;
}

double URLRequestDefaultsClass::idleTimeout() const {
  if (!located(kIdleTimeout)) return 0;
  double value;
  std::memcpy(&value, at(kIdleTimeout), sizeof value);
  return value;
}

String* URLRequestDefaultsClass::text(Default which) const {
  if (!located(which)) return nullptr;
  String* value;
  std::memcpy(&value, at(which), sizeof value);
  return value;
}

Atom URLRequestDefaultsClass::loginCredentials() const {
  if (!located(kLoginCredentials)) return kUndefinedAtom;
  Atom value;
  std::memcpy(&value, at(kLoginCredentials), sizeof value);
  return value;
}

// Both answer null where the block runs without a player (a plain machine's
// top level), as the block's own tests run it.
String* URLRequestDefaultsClass::initUA() {
  auto* top = dynamic_cast<PlayerToplevel*>(toplevel());
  if (!top) return nullptr;
  const std::string agent = velmora::defaultUserAgent(top);
  return core()->newStringFromUtf8Z(agent.c_str());
}

Atom URLRequestDefaultsClass::initLoginCredentials() {
  auto* core = dynamic_cast<PlayerAvmCore*>(this->core());
  ScriptObject* table = core ? core->startupObject() : nullptr;
  return table ? table->asAtom() : kNullObjectAtom;
}

}  // namespace velmora
