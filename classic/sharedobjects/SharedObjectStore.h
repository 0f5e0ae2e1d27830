// SharedObjectStore: the player's list of live shared objects (newest
// first), the serial counter, the cached root and per-installation folders,
// the site-wide measuring and deleting, and the store-wide pass that sends,
// flushes and closes. SharedObjectHost is what the store and its objects
// need of the player.
//
// Invariants: an object is in the list from `add` until its detach step;
// the list never holds a dead object. Owner links (SharedObject.h) never
// name a dead owner: before each sweep the store drops every link whose
// owner is unmarked, and before a reap every link naming the reaped object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classic/sharedobjects/SharedObjectPaths.h"
#include "classic/values/ClassicSeams.h"
#include "gc/collector/GCCallback.h"

namespace classic {

class AmfValueHost;
class ClassicCalls;
class ScriptObject;
class SharedObject;
class SharedObjectConnection;

class SharedObjectHost {
 public:
  // Per-domain storage of movies that are not application content.
  static constexpr int64_t kDefaultStorageLimit = 100 * 1024;
  static constexpr int64_t kUnlimited = -2;
  static constexpr int64_t kNothingStored = -1;

  virtual ~SharedObjectHost() = default;
  virtual CoreFileManager& files() = 0;
  virtual ClassicCalls& calls() = 0;
  virtual AmfValueHost& amfHost() = 0;
  // A new empty Object whose class links are hidden (so never stored nor
  // sent), held by `holder` (owned).
  virtual void newObject(ScriptAtom& holder) = 0;
  // Milliseconds of the runtime clock.
  virtual double now() = 0;
  // The movie's current frame interval in milliseconds.
  virtual double frameInterval() = 0;
  // The bytes a domain folder may hold: kUnlimited, kNothingStored or a
  // count. Application content (privileged) is unlimited.
  virtual int64_t storageLimit(const std::string& /*domainFolder*/, bool privileged) {
    return privileged ? kUnlimited : kDefaultStorageLimit;
  }
  virtual bool shuttingDown() { return false; }
  // Eight bytes for a new per-installation folder's name.
  virtual void randomBytes(uint8_t (&out)[8]);
  // The classic "SharedObject" class whose "onStatus" hears creation
  // failures; null when there is none.
  virtual ScriptObject* sharedObjectClass() { return nullptr; }
};

class SharedObjectStore final : public ClassicSharedData {
 public:
  SharedObjectStore(SharedObjectHost& host, gc::GC* collector);
  ~SharedObjectStore() override;
  SharedObjectStore(const SharedObjectStore&) = delete;
  SharedObjectStore& operator=(const SharedObjectStore&) = delete;

  SharedObjectHost& host() { return m_host; }
  SharedObject* head() const { return m_head; }
  int32_t takeSerial() { return m_serial++; }

  void add(SharedObject* object);
  void remove(SharedObject* object);
  // The newest live object of that identity (ASCII case ignored): without
  // a server URI only local-only objects, with one only remote objects of
  // that URI and server persistence; the secure flag must match.
  SharedObject* find(std::string_view identityPath, const std::string* serverUri, bool persistentOnServer,
                     bool secure);
  // Deletes every object.
  void closeAll();
  // Bit 0 of `what`: flush objects stored on the device. Every object not
  // local-only sends its pending changes; a pending close runs.
  void syncAll(int32_t what, bool force);

  // The folders, found (and the installation folder made) on first need.
  const SharedObjectFolders& folders();
  // Bytes a site stored: for local movies the two local domains together.
  int32_t getDiskUsage(const SharedObjectOrigin& origin);
  // Deletes what a site stored; every live object of that domain folder
  // needs a save again.
  void deleteAll(const SharedObjectOrigin& origin);
  // The domain folders getDiskUsage and deleteAll work on for the origin:
  // the two local domains' for a local one, else its URL's (or its own
  // storage folder); empty when no folder can be named.
  std::vector<std::string> siteFolders(const SharedObjectOrigin& origin);

  // An incoming shared-object message (type 16 or 19, or 15) of the
  // connection: its header names the object (of that connection, by name,
  // server persistence and secure flag), which applies the events.
  // Messages for other objects, bad AMF3 prefixes and short headers are
  // ignored.
  void dispatchMessage(uint8_t type, const uint8_t* bytes, size_t length, SharedObjectConnection* connection);
  // The connection goes away: each of its objects forgets it.
  void onConnectionLost(SharedObjectConnection* connection);

  // Owner-link bookkeeping of SharedObject.cpp.
  void linkAdded(ScriptObject* child, ScriptObject* owner);
  void linkRemoved(ScriptObject* owner);
  // An in-place change stored the holder's property (SharedObject::elementStored).
  void elementStored(ScriptObject* holder, const ScriptAtom& name);

  // --- ClassicSharedData ---
  void deleteSharedElement(ScriptObject* object, const ScriptAtom& name) override;
  void markOwnersDirty(ScriptObject* array) override;
  void flushSharedObjects() override { syncAll(1, false); }
  void deleteSharedObjects() override { closeAll(); }

 private:
  class SweepListener final : public gc::GCCallback {
   public:
    SweepListener(gc::GC* collector, SharedObjectStore& store) : gc::GCCallback(collector), m_store(store) {}
    void beforeSweep() override { m_store.dropDeadLinks(); }
    void beforeReapObject(void* object) override { m_store.dropLinksOf(static_cast<ScriptObject*>(object)); }

   private:
    SharedObjectStore& m_store;
  };
  void dropDeadLinks();
  void dropLinksOf(ScriptObject* object);
  // The domain folder of the probe object "dummy" for the origin.
  std::optional<std::string> probeDomainFolder(const SharedObjectOrigin& origin);
  template <typename Each>
  void forEachSiteFolder(const SharedObjectOrigin& origin, Each each);

  SharedObjectHost& m_host;
  SharedObject* m_head = nullptr;
  int32_t m_serial = 0;
  std::optional<SharedObjectFolders> m_folders;
  // Objects that carry owner links, and how many links name each owner.
  std::unordered_set<ScriptObject*> m_linked;
  std::unordered_map<ScriptObject*, int32_t> m_owners;
  std::unique_ptr<SweepListener> m_listener;
};

}  // namespace classic
