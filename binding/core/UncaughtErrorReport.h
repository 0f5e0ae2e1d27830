// The report every native entry makes when its call into script ends in an
// exception: offered to the "uncaughtError" listeners while there are any,
// otherwise written to the console (the value, then, with a debugger, the
// stack trace of at most 64 lines).
//
// Invariants: the report never throws (what printing raises is dropped);
// an exception escaping while one is reported is dropped, not reported; a
// record the debugger has already reported is not written again; once the
// script was aborted, its terminal ScriptTimeoutError prints nothing.
#pragma once

namespace player {
class SecurityContext;
}

namespace velmora {

class Exception;
class PlayerAvmCore;
class PlayerToplevel;

// securityContext and toplevel: those of the code on whose behalf the entry
// called into script (either may be null; then no listener is offered it).
void reportUncaughtScriptError(PlayerAvmCore* core, Exception* exception,
                               player::SecurityContext* securityContext, PlayerToplevel* toplevel);

}  // namespace velmora
