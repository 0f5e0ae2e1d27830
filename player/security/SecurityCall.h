// The allow operations that content calls through the security class and
// the classic security object: allowDomain, allowInsecureDomain,
// loadPolicyFile, the sandbox type and the player-UI content's operations.
// The natives convert their arguments to texts (a null or undefined
// argument is no text) and the result back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CorePlayer;

namespace player {

enum SecurityCallMode : int32_t {
  kSecurityCallAllowDomain = 0,
  kSecurityCallAllowInsecureDomain = 1,
  kSecurityCallPolicyFile = 2,
  kSecurityCallHostOperation = 3,  // player-UI content only
  kSecurityCallEscapeUrl = 4,      // player-UI content only
  kSecurityCallSandboxType = 5,
};

struct SecurityCallResult {
  enum Kind { kUndefined, kBoolean, kText };
  Kind kind = kUndefined;
  bool boolean = false;
  std::string text;
};

struct SecurityCall {
  CorePlayer* player = nullptr;
  std::vector<std::optional<std::string>> arguments;
  SecurityCallResult result;
  int32_t mode = kSecurityCallAllowDomain;
};

// Runs one allow operation into call.result.
void performSecurityCall(SecurityCall& call);

// Letters, digits, "-" and "." kept; every other byte as "%" and two
// upper-case hexadecimal digits.
std::string escapeNoticeText(const char* text);

}  // namespace player
