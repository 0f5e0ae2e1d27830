// The compiled members of the two dynamic item records, SimpleCollectionItem
// and TileListCollectionItem: a fixed text of the class name and the two
// declared fields, joined as the language's + joins them (a null field
// prints as null); the dynamic properties an instance gains never show.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;

// open + first + "," + second + "]".
String* itemText(MethodEnv* env, ScriptObject* self, uint32_t open, uint32_t first, uint32_t second) {
  AvmCore* core = env->core();
  auto text = [&](uint32_t id) { return builtin::blockString(env, id)->asAtom(); };
  Atom result = atomAdd(core, text(open), slotOf(self, first));
  result = atomAdd(core, result, text(str::itemComma));
  result = atomAdd(core, result, slotOf(self, second));
  return atomToString(core, atomAdd(core, result, text(str::itemClose)));
}

}  // namespace

String* Methods::SimpleCollectionItem_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return itemText(env, self, str::simpleItemOpen, slot::SimpleCollectionItem_label,
                  slot::SimpleCollectionItem_data);
}

String* Methods::TileListCollectionItem_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return itemText(env, self, str::tileItemOpen, slot::TileListCollectionItem_label,
                  slot::TileListCollectionItem_source);
}

}  // namespace velmora::abc::app
