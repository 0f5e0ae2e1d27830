// The compiled members of the HTML classes. This platform has no HTML
// engine: HTMLLoader (a Sprite) and HTMLHost can be made, but each of their
// members is a fixed answer that reads no argument and dispatches nothing;
// a loader's capabilities name the missing reader and player. The history
// item keeps its four constructor arguments (its getters are generated),
// and the window options store their start values before the base
// constructor runs.
// Invariant: no member of HTMLLoader changes the display list beyond what
// its Sprite base does, so its width and height read 0 whatever is set or
// added.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/desktop/HtmlContent.h"
#include "vm/core/runtime/AvmCore.h"

#include <limits>

namespace velmora::abc::player {
namespace {

// The player error ids the capabilities report.
constexpr int32_t kInstalledReaderNotFound = 3201;
constexpr int32_t kInstalledPlayerNotFound = 3221;

}  // namespace

// ---- the records ----

Atom Methods::HTMLHistoryItem_ctor(MethodEnv* env, ScriptObject* self, String* url, String* originalUrl,
                                   AotBool isPost, String* title) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::HTMLHistoryItem__url, stringAtom(url));
  storeSlot(self, slot::HTMLHistoryItem__originalUrl, stringAtom(originalUrl));
  storeSlot(self, slot::HTMLHistoryItem__isPost, flagAtom(isPost));
  storeSlot(self, slot::HTMLHistoryItem__title, stringAtom(title));
  return kAtomUndefined;
}

Atom Methods::HTMLWindowCreateOptions_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom unset = env->core()->doubleToAtom(std::numeric_limits<double>::quiet_NaN());
  for (uint32_t s : {slot::HTMLWindowCreateOptions_x, slot::HTMLWindowCreateOptions_y,
                     slot::HTMLWindowCreateOptions_width, slot::HTMLWindowCreateOptions_height})
    storeSlot(self, s, unset);
  for (uint32_t s :
       {slot::HTMLWindowCreateOptions_menuBarVisible, slot::HTMLWindowCreateOptions_statusBarVisible,
        slot::HTMLWindowCreateOptions_toolBarVisible, slot::HTMLWindowCreateOptions_locationBarVisible})
    storeSlot(self, s, kFalseAtom);
  storeSlot(self, slot::HTMLWindowCreateOptions_scrollBarsVisible, kTrueAtom);
  storeSlot(self, slot::HTMLWindowCreateOptions_resizable, kFalseAtom);
  storeSlot(self, slot::HTMLWindowCreateOptions_fullscreen, kFalseAtom);
  constructBase(env, self);
  return kAtomUndefined;
}

// ---- HTMLHost and HTMLLoader ----

// X(member, result type, answer, parameter types...)
#define PLUMO_HTML_ANSWERS(X)                                                                    \
  X(HTMLHost_get_htmlLoader, ScriptObject*, nullptr)                                             \
  X(HTMLHost_get_windowRect, ScriptObject*, nullptr)                                             \
  X(HTMLHost_set_windowRect, void, void(), ScriptObject*)                                        \
  X(HTMLHost_windowFocus, void, void())                                                          \
  X(HTMLHost_windowBlur, void, void())                                                           \
  X(HTMLHost_updateLocation, void, void(), String*)                                              \
  X(HTMLHost_updateStatus, void, void(), String*)                                                \
  X(HTMLHost_updateTitle, void, void(), String*)                                                 \
  X(HTMLHost_createWindow, ScriptObject*, nullptr, ScriptObject*)                                \
  X(HTMLHost_windowClose, void, void())                                                          \
  X(HTMLLoader_static_createRootWindow, ScriptObject*, nullptr, AotBool, ScriptObject*, AotBool, \
    ScriptObject*)                                                                               \
  X(HTMLLoader_static_get_pdfCapability, int32_t, kInstalledReaderNotFound)                      \
  X(HTMLLoader_static_get_swfCapability, int32_t, kInstalledPlayerNotFound)                      \
  X(HTMLLoader_static_get_isSupported, AotBool, 0)                                               \
  X(HTMLLoader_loadString, void, void(), String*)                                                \
  X(HTMLLoader_load, void, void(), ScriptObject*)                                                \
  X(HTMLLoader_reload, void, void())                                                             \
  X(HTMLLoader_cancelLoad, void, void())                                                         \
  X(HTMLLoader_historyBack, void, void())                                                        \
  X(HTMLLoader_historyForward, void, void())                                                     \
  X(HTMLLoader_historyGo, void, void(), int32_t)                                                 \
  X(HTMLLoader_getHistoryAt, ScriptObject*, nullptr, uint32_t)                                   \
  X(HTMLLoader_get_loaded, AotBool, 0)                                                           \
  X(HTMLLoader_get_location, String*, nullptr)                                                   \
  X(HTMLLoader_get_contentWidth, double, 0)                                                      \
  X(HTMLLoader_get_contentHeight, double, 0)                                                     \
  X(HTMLLoader_get_window, Atom, kNullObjectAtom)                                                \
  X(HTMLLoader_get_hasFocusableContent, AotBool, 0)                                              \
  X(HTMLLoader_get_historyLength, uint32_t, 0)                                                   \
  X(HTMLLoader_get_width, double, 0)                                                             \
  X(HTMLLoader_set_width, void, void(), double)                                                  \
  X(HTMLLoader_get_height, double, 0)                                                            \
  X(HTMLLoader_set_height, void, void(), double)                                                 \
  X(HTMLLoader_get_scrollH, double, 0)                                                           \
  X(HTMLLoader_set_scrollH, void, void(), double)                                                \
  X(HTMLLoader_get_scrollV, double, 0)                                                           \
  X(HTMLLoader_set_scrollV, void, void(), double)                                                \
  X(HTMLLoader_get_runtimeApplicationDomain, ScriptObject*, nullptr)                             \
  X(HTMLLoader_set_runtimeApplicationDomain, void, void(), ScriptObject*)                        \
  X(HTMLLoader_get_userAgent, String*, nullptr)                                                  \
  X(HTMLLoader_set_userAgent, void, void(), String*)                                             \
  X(HTMLLoader_get_manageCookies, AotBool, 0)                                                    \
  X(HTMLLoader_set_manageCookies, void, void(), AotBool)                                         \
  X(HTMLLoader_get_useCache, AotBool, 0)                                                         \
  X(HTMLLoader_set_useCache, void, void(), AotBool)                                              \
  X(HTMLLoader_get_cacheResponse, AotBool, 0)                                                    \
  X(HTMLLoader_set_cacheResponse, void, void(), AotBool)                                         \
  X(HTMLLoader_get_idleTimeout, double, 0)                                                       \
  X(HTMLLoader_set_idleTimeout, void, void(), double)                                            \
  X(HTMLLoader_get_authenticate, AotBool, 0)                                                     \
  X(HTMLLoader_set_authenticate, void, void(), AotBool)                                          \
  X(HTMLLoader_get_placeLoadStringContentInApplicationSandbox, AotBool, 0)                       \
  X(HTMLLoader_set_placeLoadStringContentInApplicationSandbox, void, void(), AotBool)            \
  X(HTMLLoader_get_paintsDefaultBackground, AotBool, 0)                                          \
  X(HTMLLoader_set_paintsDefaultBackground, void, void(), AotBool)                               \
  X(HTMLLoader_get_textEncodingOverride, String*, nullptr)                                       \
  X(HTMLLoader_set_textEncodingOverride, void, void(), String*)                                  \
  X(HTMLLoader_get_textEncodingFallback, String*, nullptr)                                       \
  X(HTMLLoader_set_textEncodingFallback, void, void(), String*)                                  \
  X(HTMLLoader_get_htmlHost, ScriptObject*, nullptr)                                             \
  X(HTMLLoader_set_htmlHost, void, void(), ScriptObject*)                                        \
  X(HTMLLoader_get_navigateInSystemBrowser, AotBool, 0)                                          \
  X(HTMLLoader_set_navigateInSystemBrowser, void, void(), AotBool)                               \
  X(HTMLLoader_get_historyPosition, uint32_t, 0)                                                 \
  X(HTMLLoader_set_historyPosition, void, void(), uint32_t)
PLUMO_HTML_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_HTML_ANSWERS

}  // namespace velmora::abc::player
