// The classic SharedObject natives (id 2106): what they need of the player,
// given through ClassicNativeHost::sharedObjects.
#pragma once

#include "classic/sharedobjects/SharedObjectPaths.h"
#include "classic/sharedobjects/SharedObject.h"

namespace classic {

class ScriptObject;
class SharedObjectConnection;
class SharedObjectStore;

class ClassicSharedObjects {
 public:
  virtual ~ClassicSharedObjects() = default;
  virtual SharedObjectStore& store() = 0;
  // The running movie: its URL, sandbox, privilege and storage folder.
  virtual SharedObjectOrigin origin() = 0;
  // The player's networking permission: 0 all, 1 internal, 2 none.
  virtual int32_t allowNetworking() { return 0; }
  // The settings allow the running context to store shared objects.
  virtual bool sharedObjectsAllowed() { return true; }
  // The shared-object side of a classic NetConnection object's core
  // connection; null when it has none.
  virtual SharedObjectConnection* connectionOf(ScriptObject* /*netConnection*/) { return nullptr; }
  // A new shared object for the script object that will stand for it:
  // the kind the script side needs when that object is its wrapper, else
  // a plain one.
  virtual SharedObject* newSharedObject(ScriptObject* /*scriptObject*/) { return new SharedObject(store()); }
  // A collection, so that only live objects are found again: a reap of
  // unreferenced objects, or a full collection.
  virtual void collect(bool /*full*/) {}
};

// Gives the classic global "SharedObject" class its "getDiskUsage" and
// "deleteAll" members (the script class's site-wide operations call them
// with a URL): each answers for the caller's own site, or any site for a
// privileged caller, and nothing for another.
class ClassicNatives;
void defineSharedObjectSiteOperations(ClassicNatives& natives, ScriptObject* global);

}  // namespace classic
