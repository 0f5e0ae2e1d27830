// HostSharedObjects: the assembled player's shared objects. It owns the
// store and answers what the store and the classic SharedObject natives
// need of the player: the globals' file manager (whose documents folder,
// in the application's container, is the store's root), the classic calls
// and AMF0 host of the classic request side, the player's clock and frame
// interval, and the running movie as the origin of a new object (its
// context's URL and sandbox, and the storage folder its security domain
// names, which replaces the URL's domain folder; privileged content stores
// without a limit, other domains up to the store's per-domain limit). A classic
// NetConnection's core connection gets one shared-object side
// (ConnectionSharedObjects) on the first connect of a shared object over
// it, and in-place changes of arrays inside shared data reach the store.
//
// Invariant: while it is open the store is the classic names' shared data,
// so the player's per-frame flush and its final deletion reach it; `close`
// flushes what changed, deletes every object and detaches it from the
// names, and runs before the player is destroyed. After a memory abort
// nothing is written: the objects go without a flush. A connection side
// whose connection closed has let it go, so it is dropped on the next
// lookup; the others go after the objects in `close`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classic/natives/ArrayNatives.h"
#include "classic/natives/SharedObjectNatives.h"
#include "classic/sharedobjects/SharedObjectStore.h"

class CorePlayer;
namespace platform {
class FileManagerFactory;
}
namespace classic {
class ClassicAmfHost;
class ClassicCalls;
class ClassicNatives;
class ClassicPlayerNames;
class ConnectionSharedObjects;
}  // namespace classic

namespace host {

class HostSharedObjects final : public classic::SharedObjectHost,
                                public classic::ClassicSharedObjects,
                                public classic::SharedArrayOwners {
 public:
  HostSharedObjects(CorePlayer& player, classic::ClassicPlayerNames& names, classic::ClassicCalls& calls,
                    classic::ClassicNatives& natives, classic::ClassicAmfHost& amf);
  ~HostSharedObjects() override;
  HostSharedObjects(const HostSharedObjects&) = delete;
  HostSharedObjects& operator=(const HostSharedObjects&) = delete;

  // Inside the heap entry, before the player goes: the changed objects are
  // written, every object is deleted and the names no longer reach the
  // store. Safe to call twice.
  void close();

  // --- classic::SharedObjectHost ---
  ::CoreFileManager& files() override { return *m_files; }
  classic::ClassicCalls& calls() override { return m_calls; }
  classic::AmfValueHost& amfHost() override;
  void newObject(classic::ScriptAtom& holder) override;
  double now() override;
  double frameInterval() override;
  bool shuttingDown() override;
  classic::ScriptObject* sharedObjectClass() override;

  // --- classic::ClassicSharedObjects ---
  classic::SharedObjectStore& store() override { return *m_store; }
  classic::SharedObjectOrigin origin() override;
  int32_t allowNetworking() override;
  classic::SharedObjectConnection* connectionOf(classic::ScriptObject* netConnection) override;
  // A script SharedObject's core object for its wrapper, else a plain one.
  classic::SharedObject* newSharedObject(classic::ScriptObject* scriptObject) override;
  void collect(bool full) override;

  // --- classic::SharedArrayOwners ---
  void markOwnersDirty(classic::ScriptObject* array) override;
  void onPropertyReplaced(classic::ScriptObject* array, const classic::ScriptAtom& name) override;

 private:
  CorePlayer& m_player;
  classic::ClassicPlayerNames& m_names;
  classic::ClassicCalls& m_calls;
  classic::ClassicNatives& m_natives;
  classic::ClassicAmfHost& m_amf;
  // The globals' factory (the platform's, which outlives the globals) and
  // the manager it made, given back at the end.
  platform::FileManagerFactory* m_factory = nullptr;
  ::CoreFileManager* m_files = nullptr;
  std::unique_ptr<classic::SharedObjectStore> m_store;
  // One a core connection that shared objects connected over.
  std::vector<std::unique_ptr<classic::ConnectionSharedObjects>> m_connectionSides;
  bool m_open = false;
};

}  // namespace host
