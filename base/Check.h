// The one way to fail: a fatal error ends the process with one line that
// names the file and line, written through the log hook (base/Log.h), so a
// test or an embedding that captures the log sees it too.
//
// - PLUMO_CHECK(cond): always on; for invariants whose breach would corrupt
//   memory or data if execution went on.
// - PLUMO_DCHECK(cond): on in Debug and sanitizer builds (NDEBUG unset); for
//   invariants a header states and a test could break, including the costly
//   consistency checkers run at phase boundaries.
// - PLUMO_UNREACHABLE(why): a path the code's own logic rules out.
// - fatalError(file, line, format, ...): the above share it; also for
//   callers that give their own message.
#pragma once

namespace base {

[[noreturn]] void fatalError(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef NDEBUG
inline constexpr bool kDebugChecks = false;
#else
inline constexpr bool kDebugChecks = true;
#endif

}  // namespace base

#define PLUMO_FATAL(...) ::base::fatalError(__FILE__, __LINE__, __VA_ARGS__)

#define PLUMO_CHECK(cond) \
  (__builtin_expect(static_cast<bool>(cond), 1) ? void(0) : PLUMO_FATAL("check failed: %s", #cond))

#ifdef NDEBUG
// Not evaluated, but still compiled, so a debug check cannot rot.
#define PLUMO_DCHECK(cond) static_cast<void>(sizeof(static_cast<bool>(cond)))
#else
#define PLUMO_DCHECK(cond) PLUMO_CHECK(cond)
#endif

#define PLUMO_UNREACHABLE(why) PLUMO_FATAL("unreachable: %s", why)
