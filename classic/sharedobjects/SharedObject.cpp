// The core shared object; see SharedObject.h.
#include "classic/sharedobjects/SharedObject.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptProperty.h"

namespace classic {

namespace {

using Seen = std::unordered_set<ScriptObject*>;

// "data" is don't-delete and read-only; 0x40 lets the store pass over an
// earlier read-only record.
constexpr uint32_t kDataAttributes = kDontDelete | kReadOnly | kOverrideReadOnly;

// The object a property holds when owner links may follow it: a plain
// object, an array or a data object, never a function.
ScriptObject* linkableChild(ScriptObject* holder, const ScriptAtom& value) {
  // Other kinds give null, among them the script object of another shared object (kind 19), so the
  // attach and detach walks stop there instead of crossing into it.
  if (value.kind() != kAtomObject || holder->isCallable(value)) return nullptr;
  ScriptObject* child = objectOfAtom(value);
  if (!child) return nullptr;
  const uint8_t kind = child->kind();
  return kind == 0 || kind == ScriptObject::kArrayKind || kind == ScriptObject::kSharedDataKind ? child
                                                                                                : nullptr;
}

bool enumerable(const ScriptProperty* record) { return !(record->flags() & kDontEnumerate); }

// Each live property of the holder (name and record).
template <typename Each>
void forEachProperty(ScriptObject* holder, Each each) {
  ScriptPropertyIterator it;
  it.init(holder, false);
  while (ScriptProperty* record = it.next()) each(record);
}

SharedObjectOwnerLink* firstLink(ScriptObject* object) {
  // An object with no list yields null, so the loops over links run zero times for it.
  if (!object->hasSharedObjects()) return nullptr;
  return static_cast<SharedObjectOwnerLink*>(*object->sharedObjectList());
}

// Compared with propertiesHolding in attachOwnersFrom to learn how many links are still missing.
int32_t linksNaming(ScriptObject* child, ScriptObject* owner) {
  int32_t n = 0;
  for (auto* link = firstLink(child); link; link = static_cast<SharedObjectOwnerLink*>(link->next))
    n += link->owner == owner;
  return n;
}

int32_t propertiesHolding(ScriptObject* parent, ScriptObject* child) {
  int32_t n = 0;
  forEachProperty(parent, [&](ScriptProperty* record) {
    n += record->value.kind() == kAtomObject && objectOfAtom(record->value) == child;
  });
  return n;
}

// The shared object whose data a data object is: its owner link names the
// script object.
SharedObject* sharedObjectOfData(ScriptObject* data) {
  // A data object may have other owners too, since a script can store it elsewhere; links whose
  // owner is not a shared object are passed over.
  for (auto* link = firstLink(data); link; link = static_cast<SharedObjectOwnerLink*>(link->next))
    if (SharedObject* so = SharedObject::of(link->owner)) return so;
  return nullptr;
}

// Declared early because it and markHoldersOf call each other, climbing one owner at a time
// towards the shared object.
void markDirtyFrom(ScriptObject* object, const ScriptAtom& property, Seen& seen);

// Marks every enumerable non-function property of each owner that holds
// the object.
void markHoldersOf(ScriptObject* object, Seen& seen) {
  // Ends cycles: an object that holds itself, directly or through others, is climbed from once per
  // walk.
  if (!seen.insert(object).second) return;
  for (auto* link = firstLink(object); link; link = static_cast<SharedObjectOwnerLink*>(link->next)) {
    ScriptObject* owner = link->owner;
    forEachProperty(owner, [&](ScriptProperty* record) {
      if (!enumerable(record) || record->value.kind() != kAtomObject || owner->isCallable(record->value))
        return;
      if (objectOfAtom(record->value) != object) return;
      ScriptAtom name;
      record->nameAtom(name);
      markDirtyFrom(owner, name, seen);
    });
  }
}

// Carries a change upward. For data.a.b = 1 it starts at a with "b"; the link of a names the data
// object, so "a" is marked there; the link of the data object names the script object, where the
// flags of the shared object are set and the climb stops.
void markDirtyFrom(ScriptObject* object, const ScriptAtom& property, Seen& seen) {
  if (SharedObject* so = SharedObject::of(object)) {
    // Saving and sending are tracked apart: an object that is both stored and remote gets both
    // marks, a local-only one is never marked unsent.
    if (so->flags() & kStoredOnDevice) so->setNeedsSave();
    if (!(so->flags() & kLocalOnly)) so->markUnsent();
    return;
  }
  // Only the direct properties of the data object carry a sync state, so a deep change marks the
  // top-level property that contains it. The bit is set before markHoldersOf tests the seen set,
  // so if data.x and data.y hold the same object, both are marked.
  if (object->kind() == ScriptObject::kSharedDataKind) {
    if (ScriptProperty* record = object->findVariable(property))
      record->setStatusBits(uint8_t(record->statusBits() | kSyncChangedLocally), object->m_records);
  }
  markHoldersOf(object, seen);
}

// Brings the links from child to parent up to the number of parent properties that hold the child,
// then does the same below the child. The parent must already hold the child, as the properties
// are counted here.
void attachOwnersFrom(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child, Seen& seen) {
  const int32_t links = linksNaming(child, parent);
  const int32_t holding = propertiesHolding(parent, child);
  // The counts agree, so this child was linked before and the walk goes no deeper.
  if (links > 0 && links == holding) return;
  // With three holding properties and one link, two links are added. With no link yet, at least
  // one is added even if no holding property was found.
  for (int32_t i = std::max(holding - links, links == 0 ? 1 : 0); i > 0; --i) {
    ScriptSharedObjectNode** head = child->sharedObjectList();
    auto* link = new SharedObjectOwnerLink(parent);
    link->next = *head;
    *head = link;
    store.linkAdded(child, parent);
  }
  // Tested only after linking: a child reached through a second parent still needs that parent's
  // link, though its own properties are walked once.
  if (!seen.insert(child).second) return;
  forEachProperty(child, [&](ScriptProperty* record) {
    if (!enumerable(record)) return;
    if (ScriptObject* grandchild = linkableChild(child, record->value))
      attachOwnersFrom(store, child, grandchild, seen);
  });
}

// Takes away one link, the counterpart of one property that held the child. If a parent holds the
// child twice, the first call leaves a link and stops; the second removes the last one and goes on
// to the child's own properties.
void detachOwnersFrom(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child, Seen& seen) {
  if (!child->hasSharedObjects()) return;
  ScriptSharedObjectNode** at = child->sharedObjectList();
  while (*at && static_cast<SharedObjectOwnerLink*>(*at)->owner != parent) at = &(*at)->next;
  if (*at) {
    ScriptSharedObjectNode* gone = *at;
    *at = gone->next;
    delete gone;
    store.linkRemoved(parent);
  }
  // While a link remains, another property still holds the child, so everything below it keeps its
  // links.
  if (*child->sharedObjectList() || !seen.insert(child).second) return;
  forEachProperty(child, [&](ScriptProperty* record) {
    if (ScriptObject* grandchild = linkableChild(child, record->value))
      detachOwnersFrom(store, child, grandchild, seen);
  });
}

}  // namespace

SharedObject::SharedObject(SharedObjectStore& store) : m_store(store) {
  m_serial = store.takeSerial();
  m_lastSendTime = store.host().now();
  // One frame interval is the default pace of sending until setSendInterval replaces it.
  m_sendInterval = store.host().frameInterval();
}

SharedObject::~SharedObject() {
  // Script errors raised while the last flush runs end here.
  try {
    // Does its closing work only while a script object is attached; after releaseScriptObject or
    // abandon that pointer is null, so no flush or send is tried.
    detach();
  } catch (...) {
  }
  // A close skipped at shutdown leaves the connection to be told here.
  if (m_connection) m_connection->unregisterSharedObject(this);
}

SharedObject* SharedObject::of(ScriptObject* scriptObject) {
  if (!scriptObject || scriptObject->kind() != kSharedObjectKind) return nullptr;
  // The kind alone is not enough: detach clears the callback but leaves the kind, and a detached
  // script object must not lead to a deleted shared object.
  if (scriptObject->nativeCallback() != &SharedObject::releaseScriptObject) return nullptr;
  return static_cast<SharedObject*>(scriptObject->nativeData());
}

void SharedObject::releaseScriptObject(ScriptObject*, void* data) {
  // The script object is being destroyed, and its data with it: nothing
  // of either is read again. What changed since the last store-wide flush
  // is not written.
  auto* so = static_cast<SharedObject*>(data);
  // Cleared before the delete, because the destructor calls detach, which would otherwise close
  // through the dying script object.
  so->m_image.scriptObject = nullptr;
  if (so->m_connection) so->m_connection->unregisterSharedObject(so);
  so->m_connection = nullptr;
  so->leaveStore();
  delete so;
}

void SharedObject::setPaths(const SharedObjectPath& path) {
  m_identityPath = path.identityPath;
  m_filePath = path.filePath;
  m_oldLocationPath = path.oldLocationPath;
  m_domainFolder = path.domainFolder;
  m_image.longName = path.longName;
}

void SharedObject::setFlags(uint16_t flags) {
  m_flags = flags;
  // The image holds its own copy of this bit, so flags have to be changed through this method to
  // keep the two in step.
  m_image.localOnly = (flags & kLocalOnly) != 0;
}

void SharedObject::attachScriptObject(ScriptObject* scriptObject) {
  m_image.scriptObject = scriptObject;
  // From here the script object owns the shared object: its release callback deletes it.
  scriptObject->replaceNativeData(kSharedObjectKind, this, &SharedObject::releaseScriptObject);
}

ScriptObject* SharedObject::dataObject() const {
  ScriptObject* script = m_image.scriptObject;
  // Looked up each time instead of cached, so callers get the new object after clearData; null
  // when the script object is gone or "data" holds no object.
  ScriptProperty* record = script ? script->findVariableNamed("data") : nullptr;
  return record && record->value.kind() == kAtomObject ? objectOfAtom(record->value) : nullptr;
}

void SharedObject::newInfoObject(ScriptAtom& holder) {
  m_store.host().newObject(holder);
  // The class link is never stored nor sent as a property.
  ScriptObject* object = objectOfAtom(holder);
  if (ScriptProperty* link = object ? object->findVariableNamed("__proto__") : nullptr)
    link->addFlags(kDontEnumerate, object->m_records);
}

// The old data object loses its link and its special kind first, so later changes to it, if a
// script still holds it, no longer reach this shared object through that link.
void SharedObject::clearData() {
  ScriptObject* script = m_image.scriptObject;
  if (!script) return;
  if (ScriptObject* old = dataObject()) {
    detachOwners(m_store, script, old);
    if (old->kind() == ScriptObject::kSharedDataKind) old->setKind(0);
  }
  HeldAtom data;
  newInfoObject(data.atom);
  ScriptObject* object = objectOfAtom(data.atom);
  // Stored before attachOwners, which counts the holding properties. The attributes leave the
  // property enumerable, as markHoldersOf skips hidden records and a change would then never reach
  // the script object.
  script->setVariableNamed("data", data.atom, kDataAttributes);
  object->setKind(ScriptObject::kSharedDataKind);
  attachOwners(m_store, script, object);
}

// False means that no handler ran: the script object is gone, the name is not found, or its value
// is not callable. sendStatus relies on this to choose its fallback.
bool SharedObject::callScriptMethod(const char* name, const ScriptAtom* arguments, int32_t count) {
  ScriptObject* script = m_image.scriptObject;
  if (!script) return false;
  ClassicCalls& calls = m_store.host().calls();
  HeldAtom self, handler, result;
  ScriptAtom::setObject(self.atom, script, m_store.host().amfHost().services());
  if (!calls.getVariableNamed(script, name, handler.atom, 0, nullptr)) return false;
  if (handler.atom.kind() != kAtomObject || !script->isCallable(handler.atom)) return false;
  calls.callFunction(objectOfAtom(handler.atom), script,
                     std::span<const ScriptAtom>(arguments, size_t(count)), result.atom);
  return true;
}

bool SharedObject::writeData(TCScriptVariableParser& writer, bool clearReferencesAfter) {
  return classic::writeData(writer, m_image, clearReferencesAfter);
}

void SharedObject::readData(TCScriptVariableParser& reader, size_t end, bool clearReferencesAfter) {
  classic::readData(reader, m_image, end, clearReferencesAfter);
}

// Starts at the children because clearData already linked the data object to the script object.
// Needed after a load, which fills in values that have no links yet.
void SharedObject::attachDataOwners() {
  ScriptObject* data = dataObject();
  if (!data) return;
  forEachProperty(data, [&](ScriptProperty* record) {
    if (!enumerable(record)) return;
    if (ScriptObject* child = linkableChild(data, record->value)) attachOwners(m_store, data, child);
  });
}

void SharedObject::sendStatus(const char* code, const char* level, const char* description,
                              const char* details) {
  // The earlier value is kept so that a status sent from within a dispatch does not end the outer
  // one.
  const bool wasInDispatch = m_inDispatch;
  m_inDispatch = true;
  ClassicPlayerServices& services = m_store.host().amfHost().services();
  HeldAtom info;
  newInfoObject(info.atom);
  ScriptObject* object = objectOfAtom(info.atom);
  const auto setText = [&](const char* name, const char* text) {
    // A null text leaves the field out of the info object altogether.
    if (!text) return;
    HeldAtom value;
    ScriptAtom::initStringFromText(value.atom, services, text, services.codeVersion());
    object->setVariableNamed(name, value.atom, 0);
  };
  setText("code", code);
  setText("level", level);
  setText("description", description);
  setText("details", details);
  const bool handled = callScriptMethod("onStatus", &info.atom, 1);
  // An error that no onStatus handler took goes to the connection's status path; other levels are
  // dropped. The connection is tested after the handler ran, since the script may have closed it.
  if (!handled && m_connection && equalsIgnoringAsciiCase(level ? level : "", "error"))
    m_connection->reportStatus(code ? code : "", level);
  m_inDispatch = wasInDispatch;
}

// Static because no shared object exists to report through: the handler is looked up on the class
// object itself. Without a callable onStatus the failure passes silently.
void SharedObject::reportCreateFailed(SharedObjectHost& host) {
  ScriptObject* target = host.sharedObjectClass();
  if (!target) return;
  ClassicPlayerServices& services = host.amfHost().services();
  HeldAtom info, self, handler, result;
  host.newObject(info.atom);
  ScriptObject* object = objectOfAtom(info.atom);
  const std::pair<const char*, const char*> fields[] = {{"code", "SharedObject.Failed"},
                                                        {"level", "error"},
                                                        {"description", "Could not create shared object."}};
  for (const auto& [name, text] : fields) {
    HeldAtom value;
    ScriptAtom::initStringFromText(value.atom, services, text, services.codeVersion());
    object->setVariableNamed(name, value.atom, 0);
  }
  ScriptAtom::setObject(self.atom, target, services);
  if (!host.calls().getVariableNamed(target, "onStatus", handler.atom, 0, nullptr)) return;
  if (handler.atom.kind() != kAtomObject || !target->isCallable(handler.atom)) return;
  host.calls().callFunction(objectOfAtom(handler.atom), target, std::span<const ScriptAtom>(&info.atom, 1),
                            result.atom);
}

size_t SharedObject::writeFileHeader(TCScriptVariableParser& writer, bool& empty) {
  return classic::writeFileHeader(writer, m_image, empty, this);
}

// Finds changes by comparing bytes, so a change that no mark hook reported is still saved. The new
// image replaces the old before any file is written; m_needsSave, not the image, therefore tells
// whether the disk is behind.
void SharedObject::updateImage() {
  if (!m_image.scriptObject) return;
  TCScriptVariableParser writer(m_store.host().amfHost(), false);
  bool empty = false;
  const size_t length = writeFileHeader(writer, empty);
  const uint8_t* bytes = writer.buffer().data();
  if (m_storedImage.size() == length && std::equal(bytes, bytes + length, m_storedImage.begin())) return;
  m_storedImage.assign(bytes, bytes + length);
  m_needsSave = true;
}

bool SharedObject::flush(int32_t minimumBytes, bool force) {
  if (!(m_flags & kStoredOnDevice) || !m_image.scriptObject) return false;
  updateImage();
  // Nothing to write and no extra space asked for, so the flush succeeds without consulting the
  // limit.
  if (!m_needsSave && minimumBytes == 0) return true;
  SharedObjectHost& host = m_store.host();
  int64_t limit = force ? SharedObjectHost::kUnlimited : host.storageLimit(m_domainFolder, m_privileged);
  // As a limit of 0, this refuses a non-empty image in the usage test below.
  if (limit == SharedObjectHost::kNothingStored) limit = 0;
  const bool unlimited = limit == SharedObjectHost::kUnlimited;
  if (!m_needsSave) return unlimited || limit > minimumBytes;
  TCScriptVariableParser writer(host.amfHost(), false);
  bool empty = false;
  const size_t length = writeFileHeader(writer, empty);
  // These early returns leave m_needsSave set, so a later flush tries the write again.
  if (m_filePath.empty() || writer.buffer().failed()) return false;
  if (!unlimited) {
    const int64_t used =
        sharedObjectDiskUsage(host.files(), m_store.folders(), m_domainFolder, m_currentFile, true);
    // The larger of image and requested space counts. With a limit of 1000 and 900 used, an image
    // of 60 bytes passes (960), but with a minimum of 200 the sum is 1100 and nothing is written.
    if (used + std::max<int64_t>(int64_t(length), minimumBytes) > limit) return false;
  }
  player::PlumoFileString path(m_filePath.c_str());
  player::PlumoFileString alternative(m_oldLocationPath.c_str());
  if (!classic::writeFile(host.files(), path, &alternative, writer.buffer().data(), length, empty))
    return false;
  m_needsSave = false;
  // Remembered as the file that now holds the data; the next usage count is given this path.
  m_currentFile = m_filePath;
  return true;
}

void SharedObject::loadFile(const std::string& path) {
  SharedObjectHost& host = m_store.host();
  // updateImage sees the loaded data as a change and asks for a save. The earlier value is put
  // back afterwards, so that loading alone does not cause a write while the image still becomes
  // the base for later comparisons.
  const bool wasNeedingSave = m_needsSave;
  bool loaded = false;
  if (!path.empty()) {
    player::PlumoFileString file(path.c_str());
    loaded = classic::loadFile(host.files(), file, host.amfHost(), m_image, this);
    if (loaded) attachDataOwners();
  }
  updateImage();
  m_needsSave = wasNeedingSave;
  if (!loaded) return;
  if (path == m_filePath) {
    m_currentFile = path;
    return;
  }
  // A file of the older location moves to the current one.
  m_needsSave = true;
  // Forced, so the storage limit cannot block the move. The old file is deleted only after the
  // flush succeeded; otherwise it stays and the save remains pending.
  if (flush(0, true)) {
    player::PlumoFileString old(path.c_str());
    host.files().deleteFile(old);
  }
}

// The order matters for a remote object: pending changes are sent before the release, and the
// connection is dropped last because both messages need it. The force argument concerns only the
// storage limit; the final send is always forced.
void SharedObject::close(bool force) {
  if (m_store.host().shuttingDown()) return;
  if (m_flags & kStoredOnDevice) flush(0, force);
  if (m_flags & kLocalOnly) return;
  sendChanges(true);
  // Without a connection there is no release to send and nothing to unregister from.
  if (!m_connection) return;
  sendRelease();
  m_connection->unregisterSharedObject(this);
  onConnectionLost();
}

void SharedObject::onConnectionLost() {
  m_connection = nullptr;
  ScriptObject* data = dataObject();
  if (!data) return;
  forEachProperty(data, [&](ScriptProperty* record) {
    if (!(record->statusBits() & kSyncSentUnacknowledged)) return;
    // Replaces the whole status, so a change sent but not acknowledged counts as a local change
    // again and can be sent over the next connection.
    record->setStatusBits(kSyncChangedLocally, data->m_records);
    m_image.unsentChanges = true;
  });
}

void SharedObject::detach() {
  ScriptObject* script = m_image.scriptObject;
  if (script) {
    // Runs while the script object and "data" are still attached, since both the flush and the
    // last send read them.
    close(false);
    if (ScriptObject* data = dataObject()) {
      data->setKind(0);
      detachOwners(m_store, script, data);
    }
    // With the callback gone, the later release of the script object does not delete this shared
    // object a second time.
    script->setNativeCallback(nullptr);
    script->setNativeData(nullptr);
    m_image.scriptObject = nullptr;
  }
  leaveStore();
}

void SharedObject::leaveStore() {
  if (m_listed) m_store.remove(this);
}

void SharedObject::abandon() {
  if (m_connection) m_connection->unregisterSharedObject(this);
  m_connection = nullptr;
  // Makes flush and updateImage return at once. The native data of the script object is left in
  // place, so its release can still delete this object.
  m_image.scriptObject = nullptr;
  leaveStore();
}

bool SharedObject::deleteTrackedProperty(SharedObjectStore& store, ScriptObject* object,
                                         const ScriptAtom& name) {
  ScriptProperty* record = object->findVariable(name);
  if (!record) return false;
  // Hidden and undefined is the form a recorded deletion takes below, so deleting the same name
  // again reports false.
  if ((record->flags() & kDontEnumerate) && record->value.kind() == kAtomUndefined) return false;
  // Marked while the record still exists, because the changed bit is set on the record itself.
  markDirty(object, name);
  // One link goes for the one property being deleted; links for other properties holding the same
  // child stay.
  if (ScriptObject* child = linkableChild(object, record->value)) detachOwners(store, object, child);
  SharedObject* so = object->kind() == ScriptObject::kSharedDataKind ? sharedObjectOfData(object) : nullptr;
  if (so && !(so->flags() & kLocalOnly)) {
    // Kept hidden and undefined until the server acknowledges the deletion.
    record = object->findVariable(name);
    if (!record) return true;
    ScriptAtom::setUndefined(record->value);
    record->addFlags(kDontEnumerate, object->m_records);
    return true;
  }
  // Reached for local-only data and for nested objects. A nested deletion needs no hidden record,
  // as the top-level property containing it was marked changed.
  object->deleteVariable(name);
  return true;
}

void SharedObject::markDirty(ScriptObject* object, const ScriptAtom& property) {
  // The seen set lives for one walk only, so the next change climbs through the same objects
  // again.
  Seen seen;
  markDirtyFrom(object, property, seen);
}

void SharedObject::markOwnersDirty(ScriptObject* object) {
  Seen seen;
  markHoldersOf(object, seen);
}

void SharedObject::elementStored(SharedObjectStore& store, ScriptObject* holder, const ScriptAtom& name) {
  ScriptProperty* record = holder->findVariable(name);
  if (!record) return;
  // Values other than plain objects, arrays and data objects get no links, but the property is
  // still marked below.
  if (ScriptObject* child = linkableChild(holder, record->value)) attachOwners(store, holder, child);
  markDirty(holder, name);
}

void SharedObject::attachOwners(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child) {
  Seen seen;
  attachOwnersFrom(store, parent, child, seen);
}

void SharedObject::detachOwners(SharedObjectStore& store, ScriptObject* parent, ScriptObject* child) {
  Seen seen;
  detachOwnersFrom(store, parent, child, seen);
}

}  // namespace classic
