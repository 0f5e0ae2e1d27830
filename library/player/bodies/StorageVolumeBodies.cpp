// The compiled members of StorageVolume and StorageVolumeInfo:
// StorageVolume's constructor stores its six arguments in declaration
// order (its getters are generated); this platform gives no volume
// information, so StorageVolumeInfo hands out no instance and no list.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/desktop/FileStreams.h"

namespace velmora::abc::player {

Atom Methods::StorageVolume_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* rootDirPath, String* name,
                                 AotBool writable, AotBool removable, String* fileSysType, String* drive) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::StorageVolume__rootDir, objectAtom(rootDirPath));
  storeSlot(self, slot::StorageVolume__name, stringAtom(name));
  storeSlot(self, slot::StorageVolume__isWritable, booleanAtom(writable));
  storeSlot(self, slot::StorageVolume__isRemovable, booleanAtom(removable));
  storeSlot(self, slot::StorageVolume__fileSystemType, stringAtom(fileSysType));
  storeSlot(self, slot::StorageVolume__drive, stringAtom(drive));
  return kAtomUndefined;
}

ScriptObject* Methods::StorageVolumeInfo_static_get_storageVolumeInfo(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

AotBool Methods::StorageVolumeInfo_static_get_isSupported(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return false;
}

ScriptObject* Methods::StorageVolumeInfo_getStorageVolumes(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

}  // namespace velmora::abc::player
