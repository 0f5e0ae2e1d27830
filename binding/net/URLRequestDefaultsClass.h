// URLRequestDefaultsClass: the class object of plumo.net.URLRequestDefaults,
// which holds the process-wide defaults every new URLRequest copies in its
// private statics, and answers the two natives its class initializer fills
// them with (the built-in user agent and the login-credentials table).
//
// Invariant: each default is read through the byte offset of its static,
// found by name and checked against its declared storage when the class
// object is made; a static that is missing or of another type reads as the
// declared default, never as whatever lies at a guessed place.
#pragma once

#include <array>
#include <cstdint>

#include "binding/core/PlayerClassClosure.h"

namespace velmora {

class String;

class URLRequestDefaultsClass final : public PlayerClassClosure {
 public:
  enum Default : uint32_t {
    kFollowRedirects,
    kManageCookies,
    kAuthenticate,
    kUseCache,
    kCacheResponse,
    kIdleTimeout,
    kUserAgent,
    kDefaultUserAgent,
    kLoginCredentials,
    kDefaultCount
  };

  explicit URLRequestDefaultsClass(VTable* cvtable);

  bool flag(Default which) const;
  double idleTimeout() const;
  // The statics' texts (null when unset).
  String* userAgent() const { return text(kUserAgent); }
  String* defaultUserAgent() const { return text(kDefaultUserAgent); }
  Atom loginCredentials() const;
  // Whether the static was found with its declared type.
  bool located(Default which) const { return m_offsets[which] != kNotFound; }

  // ---- the static natives ----
  // The default user-agent text of the running language.
  String* initUA();
  // The core's login-credentials table, or null.
  Atom initLoginCredentials();

 private:
  static constexpr uint32_t kNotFound = ~0u;
  const uint8_t* at(Default which) const { return reinterpret_cast<const uint8_t*>(this) + m_offsets[which]; }
  String* text(Default which) const;

  std::array<uint32_t, kDefaultCount> m_offsets;
};

}  // namespace velmora
