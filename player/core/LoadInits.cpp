// The movie-clip loads waiting for "onLoadInit" (see the header).
#include "player/core/LoadInits.h"

#include <algorithm>
#include <string>

#include "player/core/PlayerRequests.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

// Holds finished clip loads until their listener can be told. An entry is stored and listed by
// hand, tested by ready, and taken out by call once the player's list has let it go; clear drops
// those that remain. The vector owns the entries while the player's list has only bare pointers,
// so an entry must be unlisted before it is freed. Freeing it gives back the handle count taken in
// hand.
LoadInits::Entry::~Entry() {
  if (movie) movie->release();
}

// Without its player the entries leave no list; the player's own clear
// ran before it went.
LoadInits::~LoadInits() = default;

// Only addresses are compared, so a foreign entry is never cast or read.
LoadInits::Entry* LoadInits::find(const ListedScriptThread* entry) const {
  for (const auto& e : m_entries)
    if (e.get() == entry) return e.get();
  return nullptr;
}

void LoadInits::hand(PlayerRequests& requests, ScriptPlayer* movie,
                     std::unique_ptr<net::MovieClipLoader> loader) {
  if (!movie || !loader) return;
  // An earlier record the movie still holds is discarded.
  std::erase_if(m_entries, [&](const std::unique_ptr<Entry>& e) {
    if (e->movie->movie != movie) return false;
    requests.loadInitList().remove(e.get());
    return true;
  });
  auto entry = std::make_unique<Entry>();
  entry->requests = &requests;
  entry->movie = movie->getHandle();
  entry->movie->addRef();
  entry->loader = std::move(loader);
  requests.loadInitList().add(entry.get());
  m_entries.push_back(std::move(entry));
}

bool LoadInits::ready(ListedScriptThread* listed) const {
  const Entry* entry = find(listed);
  if (!entry) return false;
  const ScriptPlayer* movie = entry->movie->movie;
  // A vanished movie counts as ready so that call can discard its entry. For a live one, frame -1
  // still waits and frame 0 is enough.
  return !movie || (movie->currentFrame >= 0 && !movie->refused);
}

void LoadInits::call(ListedScriptThread* listed) {
  const Entry* found = find(listed);
  if (!found) return;
  std::unique_ptr<Entry> entry;
  // The entry leaves the vector before the listener runs, so a listener that leads back into hand
  // or clear cannot free it while it is in use.
  std::erase_if(m_entries, [&](std::unique_ptr<Entry>& e) {
    if (e.get() != found) return false;
    entry = std::move(e);
    return true;
  });
  ScriptPlayer* movie = entry->movie->movie;
  if (!movie) return;
  RequestTargets& targets = entry->requests->requestTargets();
  std::string path;
  ScriptThread* target = nullptr;
  if (!entry->loader->copyTargetPath(path).empty()) target = targets.findTargetClip(path.c_str(), nullptr);
  targets.callLoaderListener(entry->loader->listener(), "onLoadInit", target ? target : movie, {});
}

void LoadInits::clear() {
  for (const auto& entry : m_entries) entry->requests->loadInitList().remove(entry.get());
  m_entries.clear();
}

}  // namespace player
