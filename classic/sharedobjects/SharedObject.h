// SharedObject: the player core's shared object, a named classic script
// object (kind 19) whose "data" object (kind 20) is stored on disk, kept in
// step with a media server, or both. It tracks changes deep inside "data"
// through owner links, flushes within the domain's storage limit, reports
// status to its script, and leaves the store when its script object dies.
//
// Invariants: every plain object or array reachable from "data" carries
// one owner link for each property of an owner that holds it (links live
// in the object's shared-object list; the store keeps them from naming dead
// owners). A walk over the links or the data visits each object once, so
// cycles end. The object is deleted only through its script object's
// release or the store's closeAll, and detaches itself first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classic/sharedobjects/SharedObjectFile.h"
#include "classic/sharedobjects/SharedObjectPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"

namespace classic {

class SharedObjectConnection;
class SharedObjectHost;
class SharedObjectStore;
class TCScriptVariableParser;

constexpr uint8_t kSharedObjectKind = 19;

// Bits of a shared object's flag word.
enum SharedObjectFlag : uint16_t {
  kStoredOnDevice = 1,
  kPersistentOnServer = 2,
  kLocalOnly = 4,
  kSecure = 8,
};

// One link from an object held inside "data" to an owner that holds it.
struct SharedObjectOwnerLink final : ScriptSharedObjectNode {
  explicit SharedObjectOwnerLink(ScriptObject* o) : owner(o) {}
  ScriptObject* owner;
  bool visited = false;
};

class SharedObject : public SharedObjectData {
 public:
  explicit SharedObject(SharedObjectStore& store);
  virtual ~SharedObject();
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;

  // The shared object a script object (kind 19) stands for; null for others.
  static SharedObject* of(ScriptObject* scriptObject);
  // The script object's release: deletes the shared object.
  static void releaseScriptObject(ScriptObject* object, void* data);

  // Takes the paths that buildSharedObjectPath gave.
  void setPaths(const SharedObjectPath& path);
  // Makes the script object the shared object's (kind 19, native data).
  void attachScriptObject(ScriptObject* scriptObject);

  // Replaces "data" by a new empty Object (kind 20, attributes 0x46) with
  // its owner links.
  virtual void clearData();
  // Calls the named method of the script object; true when a handler ran.
  virtual bool callScriptMethod(const char* name, const ScriptAtom* arguments, int32_t count);
  // The data body of the file (version word and entries) and its reading.
  bool writeData(TCScriptVariableParser& writer, bool clearReferencesAfter) override;
  void readData(TCScriptVariableParser& reader, size_t end, bool clearReferencesAfter) override;
  // Rebuilds the owner links of everything "data" holds.
  virtual void attachDataOwners();
  virtual void sendStatus(const char* code, const char* level, const char* description = nullptr,
                          const char* details = nullptr);

  // The whole file image; its length, `empty` set when no property was written.
  size_t writeFileHeader(TCScriptVariableParser& writer, bool& empty);
  // Writes the file when it is older than the data, within the limit;
  // false when not stored on the device, over the limit or not written.
  bool flush(int32_t minimumBytes, bool force);
  // Reads a stored file into "data"; a file of an older location is saved
  // at once to the current path and deleted there.
  void loadFile(const std::string& path);
  // Serialises the object; when the bytes differ from the last image, the
  // image is replaced and the object needs a save.
  void updateImage();
  // Flushes and, for a remote object, sends what is pending and releases
  // the server's copy. Skipped while the player shuts down.
  void close(bool force);
  // Leaves the store and the script object.
  void detach();
  // The script side that held the data went: the object leaves the store
  // and neither writes nor sends again; its script object's release
  // deletes it, which may come after the store itself is gone.
  void abandon();
  // The connection went away: in-flight changes are changes again.
  void onConnectionLost();
  // "SharedObject.Failed" to the classic SharedObject class's onStatus.
  static void reportCreateFailed(SharedObjectHost& host);

  // Change hooks of the classic object layer; they reach the shared object
  // through the owner links, so they need only the store.
  // A delete from an object inside "data" (the data object itself, or an
  // object with owner links): false when there is no such property or its
  // deletion is already recorded.
  static bool deleteTrackedProperty(SharedObjectStore& store, ScriptObject* object, const ScriptAtom& name);
  static void markDirty(ScriptObject* object, const ScriptAtom& property);
  static void markOwnersDirty(ScriptObject* object);
  // After an in-place change stored the holder's property (an array's
  // element): an object stored there gets its owner links, and the
  // property is marked changed up to the shared object.
  static void elementStored(SharedObjectStore& store, ScriptObject* holder, const ScriptAtom& name);
  // Owner links from the parent down through the child (plain objects and
  // arrays only); the opposite walk.
  static void attachOwners(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child);
  static void detachOwners(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child);

  // --- remote synchronisation (SharedObjectRemote.cpp) ---
  // Takes the connection, registers with it and sends the use message (the
  // name, followed by "?" and the parameter when given); the object then
  // waits for the server's use success.
  void connect(SharedObjectConnection* connection, const std::string* parameter);
  // Sends the pending changes: one message at a time, at most once a send
  // interval unless forced.
  void sendChanges(bool force);
  // Event 6 with the values: a call of every client's handler.
  void sendCall(const ScriptAtom* values, int32_t count);
  // Applies the events of a server message (after its header) and reports
  // them as one onSync list. `amf3Message`: the message is of an AMF3
  // kind (type 16 or 15), whose values may be AMF3.
  virtual void processMessage(const uint8_t* events, size_t length, bool amf3Message);
  // The change and remove requests of what changed since the last send;
  // true when one was written.
  virtual bool writeChanges(TCScriptVariableParser& writer);
  bool awaitingAck() const { return m_awaitingAck; }
  bool awaitingUseSuccess() const { return m_awaitingUseSuccess; }

  ScriptObject* scriptObject() const { return m_image.scriptObject; }
  SharedObjectStore& store() const { return m_store; }
  SharedObjectImage& image() { return m_image; }
  ScriptObject* dataObject() const;
  const std::string& name() const { return m_image.name; }
  void setName(std::string name) { m_image.name = std::move(name); }
  const std::string& identityPath() const { return m_identityPath; }
  const std::string& serverUri() const { return m_serverUri; }
  void setServerUri(std::string uri) { m_serverUri = std::move(uri); }
  const std::string& filePath() const { return m_filePath; }
  const std::string& currentFile() const { return m_currentFile; }
  const std::string& domainFolder() const { return m_domainFolder; }
  uint16_t flags() const { return m_flags; }
  void setFlags(uint16_t flags);
  bool privileged() const { return m_privileged; }
  void setPrivileged(bool privileged) { m_privileged = privileged; }
  uint32_t dataVersion() const { return m_image.dataVersion; }
  void setDataVersion(uint32_t v) { m_image.dataVersion = v; }
  bool needsSave() const { return m_needsSave; }
  void setNeedsSave() { m_needsSave = true; }
  void setReservedWord(uint32_t word) { m_image.reservedWord = word; }
  bool unsentChanges() const { return m_image.unsentChanges; }
  void markUnsent() { m_image.unsentChanges = true; }
  bool inDispatch() const { return m_inDispatch; }
  bool closePending() const { return m_closePending; }
  void setClosePending(bool pending) { m_closePending = pending; }
  double sendInterval() const { return m_sendInterval; }
  void setSendInterval(double ms) { m_sendInterval = ms; }
  int32_t serial() const { return m_serial; }
  SharedObjectConnection* connection() const { return m_connection; }
  SharedObject* next() const { return m_next; }

 protected:
  // For a subclass that applies the server's events to data of its own.
  void setAwaitingAck(bool awaiting) { m_awaitingAck = awaiting; }
  void setAwaitingUseSuccess(bool awaiting) { m_awaitingUseSuccess = awaiting; }
  void setInDispatch(bool dispatching) { m_inDispatch = dispatching; }

 private:
  friend class SharedObjectStore;
  void newInfoObject(ScriptAtom& holder);
  // The message header (a 0 byte first for AMF3 peers); the message type.
  uint8_t beginMessage(TCScriptVariableParser& writer, std::string_view name);
  // A message of one event with an empty payload (use, release).
  void sendBareEvent(std::string_view name, uint8_t event);
  void sendMessage(TCScriptVariableParser& writer, uint8_t type);
  // The release event, when connected.
  void sendRelease();
  // Off the store's list, if on it: an object off the list may outlive the
  // store, so only a listed one reaches it.
  void leaveStore();

  SharedObjectStore& m_store;
  SharedObjectImage m_image;  // script object, name, long name, versions
  std::string m_identityPath;
  std::string m_serverUri;
  std::string m_filePath;
  std::string m_currentFile;
  std::string m_oldLocationPath;
  std::string m_domainFolder;
  SharedObject* m_next = nullptr;
  bool m_listed = false;  // on the store's list
  double m_lastSendTime = 0;
  double m_sendInterval = 0;
  int32_t m_serial = 0;
  SharedObjectConnection* m_connection = nullptr;
  uint16_t m_flags = 0;
  bool m_privileged = false;
  bool m_awaitingAck = false;
  bool m_awaitingUseSuccess = true;
  bool m_needsSave = false;
  bool m_inDispatch = false;
  bool m_closePending = false;
  // The last image written or read: a change is found by comparing it.
  std::vector<uint8_t> m_storedImage;
};

}  // namespace classic
