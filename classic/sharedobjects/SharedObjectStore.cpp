// The store of live shared objects; see SharedObjectStore.h.
#include "classic/sharedobjects/SharedObjectStore.h"

#include "classic/sharedobjects/SharedObject.h"
#include "gc/collector/GC.h"
#include "player/util/RandomBytes.h"

namespace classic {

namespace {

// Keeps the live shared objects in a singly linked list threaded through their own m_next, and
// answers lookups, syncs and per-site storage requests over it. Storage requests go through
// forEachSiteFolder, which derives folders by building a probe path. Separately, m_linked holds
// the script objects that carry owner links and m_owners counts the links naming each owner; the
// two must change together with the links, or the drop methods at the end would miss some.
constexpr const char* kLocalProbeUrls[] = {"file:///local", "file:///localWithNet"};

bool isLocalOrigin(const SharedObjectOrigin& origin) {
  // rfind with position 0 is a starts-with test.
  return origin.movieUrl.rfind("file:///", 0) == 0 || origin.sandbox != MovieSandbox::kRemote;
}

}  // namespace

void SharedObjectHost::randomBytes(uint8_t (&out)[8]) { platform::fillRandomBytes(out, 8); }

SharedObjectStore::SharedObjectStore(SharedObjectHost& host, gc::GC* collector) : m_host(host) {
  if (collector) m_listener = std::make_unique<SweepListener>(collector, *this);
}

SharedObjectStore::~SharedObjectStore() { closeAll(); }

// New objects go to the front, so find meets the newest first. The object must not be listed
// already, as its m_next is overwritten.
void SharedObjectStore::add(SharedObject* object) {
  object->m_next = m_head;
  object->m_listed = true;
  m_head = object;
}

void SharedObjectStore::remove(SharedObject* object) {
  // Walks the pointers rather than the objects, so the head needs no special case. An object that
  // is not listed changes nothing.
  for (SharedObject** at = &m_head; *at; at = &(*at)->m_next) {
    if (*at != object) continue;
    *at = object->m_next;
    object->m_next = nullptr;
    object->m_listed = false;
    return;
  }
}

// A null serverUri asks for a local-only object, and persistentOnServer is then ignored. An empty
// identity path matches nothing.
SharedObject* SharedObjectStore::find(std::string_view identityPath, const std::string* serverUri,
                                      bool persistentOnServer, bool secure) {
  if (identityPath.empty()) return nullptr;
  for (SharedObject* so = m_head; so; so = so->m_next) {
    if (!equalsIgnoringAsciiCase(so->identityPath(), identityPath)) continue;
    const uint16_t flags = so->flags();
    if (bool(flags & kSecure) != secure) continue;
    if (!serverUri) {
      if (flags & kLocalOnly) return so;
      continue;
    }
    if (flags & kLocalOnly) continue;
    if (equalsIgnoringAsciiCase(so->serverUri(), *serverUri) &&
        bool(flags & kPersistentOnServer) == persistentOnServer)
      return so;
  }
  return nullptr;
}

void SharedObjectStore::closeAll() {
  while (m_head) delete m_head;  // each leaves the list in its detach step
}

void SharedObjectStore::syncAll(int32_t what, bool force) {
  for (SharedObject* so = m_head; so;) {
    // Taken first because close may remove the object from the list, and remove clears its m_next.
    SharedObject* next = so->m_next;
    if (!(so->flags() & kLocalOnly)) so->sendChanges(force);
    // Only the lowest bit of what asks for a flush: 1 and 3 do, 2 does not.
    if ((what & 1) && (so->flags() & kStoredOnDevice)) so->flush(0, force);
    if (so->closePending()) {
      so->setClosePending(false);
      so->close(true);
    }
    so = next;
  }
}

const SharedObjectFolders& SharedObjectStore::folders() {
  // The search is repeated while both folder names are empty, so an early failure is not kept for
  // good.
  if (!m_folders || (m_folders->root.empty() && m_folders->installation.empty())) {
    uint8_t random[8];
    m_host.randomBytes(random);
    m_folders = findSharedObjectFolders(m_host.files(), random);
  }
  return *m_folders;
}

// Builds the path of an object named "dummy" just to read its domain folder; nullopt when no such
// path may be made.
std::optional<std::string> SharedObjectStore::probeDomainFolder(const SharedObjectOrigin& origin) {
  SharedObjectRequest probe;
  probe.name = "dummy";
  const std::optional<SharedObjectPath> path =
      buildSharedObjectPath(m_host.files(), folders(), origin, probe);
  if (!path || path->domainFolder.empty()) return std::nullopt;
  return path->domainFolder;
}

template <typename Each>
void SharedObjectStore::forEachSiteFolder(const SharedObjectOrigin& origin, Each each) {
  if (!isLocalOrigin(origin)) {
    if (std::optional<std::string> folder = probeDomainFolder(origin)) each(*folder);
    return;
  }
  for (const char* url : kLocalProbeUrls) {
    SharedObjectOrigin local = origin;
    local.movieUrl = url;
    // A storage folder overrides the host, so it would take precedence over the probe's URL.
    local.storageFolder.clear();
    if (std::optional<std::string> folder = probeDomainFolder(local)) each(*folder);
  }
}

std::vector<std::string> SharedObjectStore::siteFolders(const SharedObjectOrigin& origin) {
  std::vector<std::string> out;
  forEachSiteFolder(origin, [&](const std::string& folder) { out.push_back(folder); });
  return out;
}

int32_t SharedObjectStore::getDiskUsage(const SharedObjectOrigin& origin) {
  // The sum needs 64 bits: two folders of 1,500,000,000 bytes make 3,000,000,000, above the
  // int32_t limit of 2,147,483,647.
  int64_t total = 0;
  forEachSiteFolder(origin, [&](const std::string& folder) {
    total += sharedObjectDiskUsage(m_host.files(), folders(), folder, "", true);
  });
  int32_t clamped = 0;
  player::int64ToInt32Clamped(total, clamped);
  return clamped;
}

void SharedObjectStore::deleteAll(const SharedObjectOrigin& origin) {
  forEachSiteFolder(origin, [&](const std::string& folder) {
    deleteSharedObjectFolder(m_host.files(), folders(), folder, true);
    // Objects still alive keep their data in memory, so they are marked as needing a save once
    // their files are gone.
    for (SharedObject* so = m_head; so; so = so->m_next)
      if (equalsIgnoringAsciiCase(so->domainFolder(), folder)) so->setNeedsSave();
  });
}

// Call once for each new link. A child with two owners has one entry in m_linked and adds one to
// each owner's count.
void SharedObjectStore::linkAdded(ScriptObject* child, ScriptObject* owner) {
  m_linked.insert(child);
  ++m_owners[owner];
}

void SharedObjectStore::linkRemoved(ScriptObject* owner) {
  auto it = m_owners.find(owner);
  // An entry goes when its count reaches zero, so its presence in m_owners means some link still
  // names that owner.
  if (it != m_owners.end() && --it->second <= 0) m_owners.erase(it);
}

void SharedObjectStore::deleteSharedElement(ScriptObject* object, const ScriptAtom& name) {
  SharedObject::deleteTrackedProperty(*this, object, name);
}

void SharedObjectStore::markOwnersDirty(ScriptObject* array) { SharedObject::markOwnersDirty(array); }

void SharedObjectStore::elementStored(ScriptObject* holder, const ScriptAtom& name) {
  SharedObject::elementStored(*this, holder, name);
}

// Removes the links of one child that name owners the test picks.
template <typename Dead>
static void dropLinks(ScriptObject* child, SharedObjectStore& store, Dead dead) {
  if (!child->hasSharedObjects()) return;
  ScriptSharedObjectNode** at = child->sharedObjectList();
  while (*at) {
    auto* link = static_cast<SharedObjectOwnerLink*>(*at);
    if (!dead(link->owner)) {
      at = &link->next;
      continue;
    }
    *at = link->next;
    // The owner serves only as a map key here and is not dereferenced, so this also works for one
    // about to be swept.
    store.linkRemoved(link->owner);
    delete link;
  }
}

// Relies on the collector's mark bits, so it must run after marking and before unmarked objects
// are freed.
void SharedObjectStore::dropDeadLinks() {
  for (auto it = m_linked.begin(); it != m_linked.end();) {
    ScriptObject* child = *it;
    if (!gc::GC::isMarked(child)) {
      // It goes with this sweep, its links with it; what they name is no
      // longer counted.
      if (child->hasSharedObjects())
        for (auto* link = static_cast<SharedObjectOwnerLink*>(*child->sharedObjectList()); link;
             link = static_cast<SharedObjectOwnerLink*>(link->next))
          linkRemoved(link->owner);
      it = m_linked.erase(it);
      continue;
    }
    // The child survives but some of its owners may not; their links must go before they dangle.
    dropLinks(child, *this, [](ScriptObject* owner) { return !gc::GC::isMarked(owner); });
    ++it;
  }
}

void SharedObjectStore::dropLinksOf(ScriptObject* object) {
  // The object in its role as a child: erase returns 0 when it was not linked, and its list is
  // then left unread.
  if (m_linked.erase(object) && object->hasSharedObjects())
    for (auto* link = static_cast<SharedObjectOwnerLink*>(*object->sharedObjectList()); link;
         link = static_cast<SharedObjectOwnerLink*>(link->next))
      linkRemoved(link->owner);
  // The object in its role as an owner: the count avoids a scan of every linked child when no link
  // names it.
  if (!m_owners.count(object)) return;
  for (ScriptObject* child : m_linked)
    dropLinks(child, *this, [&](ScriptObject* owner) { return owner == object; });
}

}  // namespace classic
