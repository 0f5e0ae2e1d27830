// The movie object: construction, content reset and teardown, the handle,
// the dictionary, exports and imports, byte users and the raw byte store.
#include "player/movie/ScriptPlayer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "player/display/CharacterDefinition.h"
#include "player/movie/BitmapTags.h"
#include "player/util/TextHelpers.h"

namespace player {

int32_t Mp3Ring::write(const uint8_t* from, int32_t length) {
  const int32_t n = std::min(length, kCapacity - size);
  for (int32_t i = 0; i < n;) {
    const int32_t run = std::min(n - i, kCapacity - writePosition);
    std::memcpy(bytes + writePosition, from + i, static_cast<size_t>(run));
    writePosition = (writePosition + run) % kCapacity;
    i += run;
  }
  size += std::max(n, 0);
  return std::max(n, 0);
}

int32_t Mp3Ring::read(uint8_t* to, int32_t length, bool advance) {
  const int32_t n = std::max(std::min(length, size), 0);
  int32_t at = readPosition;
  for (int32_t i = 0; i < n;) {
    const int32_t run = std::min(n - i, kCapacity - at);
    std::memcpy(to + i, bytes + at, static_cast<size_t>(run));
    at = (at + run) % kCapacity;
    i += run;
  }
  if (advance) skip(n);
  return n;
}

void Mp3Ring::skip(int32_t length) {
  const int32_t n = std::max(std::min(length, size), 0);
  readPosition = (readPosition + n) % kCapacity;
  size -= n;
}

void ScriptPlayerHandle::release() {
  if (--refs <= 0) delete this;
}

ScriptPlayer::ScriptPlayer(const MovieSeams& seams) : ScriptThread(this, seams) { resetContent(); }

void ScriptPlayer::setPlayer(MoviePlayerSeam* player) {
  m_seams.player = player;
  setMovie(this, true);
}

ScriptPlayer::~ScriptPlayer() {
  resetContent();
  rawBytes.clear();
  if (m_seams.debugger) m_seams.debugger->movieGone(this);
  releaseDictionary();
  if (m_handle) {
    m_handle->movie = nullptr;
    m_handle->release();
    m_handle = nullptr;
  }
  if (m_seams.player) m_seams.player->forgetMovie(this);
}

bool ScriptPlayer::isShuttingDownOrQuitting() const {
  return m_seams.player && (m_seams.player->isShuttingDown() || m_seams.player->isQuitting());
}

bool ScriptPlayer::isRootMovie() const { return m_seams.player && m_seams.player->rootMovie() == this; }

ScriptPlayerHandle* ScriptPlayer::getHandle() {
  if (!m_handle) m_handle = new ScriptPlayerHandle{this, 1};
  return m_handle;
}

int32_t ScriptPlayer::movieVersion() const { return version ? version : 10; }

bool ScriptPlayer::stageSizePixels(int32_t* width, int32_t* height) const {
  if (loadState != kLoadOk || !headerParsed) return false;
  *width = (frameRect.xmax - frameRect.xmin) / 20;
  *height = (frameRect.ymax - frameRect.ymin) / 20;
  return true;
}

void ScriptPlayer::setCompletionDeferred(int32_t mode) {
  completionDeferred = mode;
  heldBytes.clear();
  heldBytes.shrink_to_fit();
  completionPending = 0;
}

void ScriptPlayer::resetContent() {
  // The mix's thread may be pulling the stream through these bytes: the
  // channel is detached under the mix lock before anything is freed.
  stopStreamSound();
  if (!done && m_seams.player && m_seams.stream) m_seams.stream->closeStreamsOf(this);
  // The content: the dictionary (a compiled movie's records still in use wait
  // on the released list, since its bytes go below), the inflater and the tables.
  if (!isActionScript3) releaseDictionary();
  else retireDictionary();
  m_tagData.clear();
  dropInflater();
  m_exportTable.removeAll();
  m_importTable.removeAll();
  resetTimeline();
  // The bytes, unless holders keep them.
  if (m_buffer) {
    detachByteUsers();
    if (!m_shareRecord) freeBuffer();
    m_buffer = nullptr;
    m_allocated = 0;
    m_shareRecord = nullptr;
    m_bufferBorrowed = false;
  }
  attach({}, 0, 0);
  dropSoundState();
  abcTagsRun.clear();
  headerParsed = 0;
  declaredLength = -1;
  lastLoadedFrame = -1;
  fileAttributes = 0;
  attributesDone = 0;
  headerByteCount = 0;
  bytesReceived = 0;
  inflateError = nullptr;
  scanPosition = 0;
  firstTagPosition = 0;
  debugScanPosition = 0;
  frameCount = 0;
  if (!isRootMovie()) getHandle();
  if (m_seams.debugger) m_seams.debugger->movieReset(this);
  seekingDebugTag = 1;
  rawBytes.clear();
  rawBytes.shrink_to_fit();
  hasDataTarget = false;
  dataTarget = 0;
  expectedLength = 0;
  contentKind = kContentNone;
  contentByteCount = 0;
  mp3Ring.reset();
  sampleRemainder = 0;
  outOfDataTime = -1;
  mp3DurationTotal = mp3DurationMean = 0.0;
  mp3Frames = 0;
  mp3ScanFrom = 0;
  recognitionGivenUp = 0;
  requestFlags = 0;
  isActionScript3 = 0;
  loadState = kLoadOk;
}

void ScriptPlayer::freeBuffer() {
  if (!m_bufferBorrowed) std::free(m_buffer);
  m_bufferBorrowed = false;
  m_buffer = nullptr;
  m_allocated = 0;
  bytesReceived = 0;
  attach({}, 0, 0);
}

// Holders of the bytes get their own copies while the player can still run
// code for them; otherwise the last holder frees the bytes.
void ScriptPlayer::detachByteUsers() {
  if (!m_shareRecord) return;
  MovieByteShare* share = m_shareRecord;
  --share->count;
  const bool canDetach = m_seams.player && !isShuttingDownOrQuitting() && ownsBuffer &&
                         m_byteUsers.size() == static_cast<size_t>(share->count);
  if (canDetach) {
    while (!m_byteUsers.empty()) {
      MovieByteUser* user = m_byteUsers.back();
      m_byteUsers.pop_back();
      user->ownCopy.reset(new uint8_t[static_cast<size_t>(user->length) + 1]);
      std::memcpy(user->ownCopy.get(), user->data, static_cast<size_t>(user->length));
      user->ownCopy[user->length] = 0;
      user->data = user->ownCopy.get();
      user->movie = nullptr;
      user->share = nullptr;
      --share->count;
    }
    m_byteUsers.shrink_to_fit();
  } else {
    for (MovieByteUser* user : m_byteUsers) user->movie = nullptr;
    m_byteUsers.clear();
  }
  // Otherwise the remaining holders free the bytes with the share record; the movie only forgets them.
  if (share->count < 1) {
    std::free(share->bytes);
    delete share;
  }
  m_buffer = nullptr;
  m_shareRecord = nullptr;
}

bool ScriptPlayer::shareBytes(MovieByteUser* user, const uint8_t* data, int32_t length) {
  if (!wholeFilePresent() || data < m_buffer || length < 0 || data + length > m_buffer + bytesReceived)
    return false;
  // Borrowed bytes are not the holders' to free.
  if (!m_shareRecord) m_shareRecord = new MovieByteShare{1, m_bufferBorrowed ? nullptr : m_buffer};
  ++m_shareRecord->count;
  user->data = data;
  user->length = length;
  user->movie = this;
  user->share = m_shareRecord;
  user->ownCopy.reset();
  m_byteUsers.push_back(user);
  return true;
}

void ScriptPlayer::releaseBytes(MovieByteUser* user) {
  if (ScriptPlayer* movie = user->movie) {
    auto& users = movie->m_byteUsers;
    users.erase(std::remove(users.begin(), users.end(), user), users.end());
    user->movie = nullptr;
  }
  if (MovieByteShare* share = user->share) {
    if (--share->count < 1) {
      std::free(share->bytes);
      delete share;
    }
    user->share = nullptr;
  }
  user->data = user->ownCopy.get();
}

// The dictionary changes and is searched under the mix lock: a stream's
// pull callback defines and finds sounds on the mix's thread.
void ScriptPlayer::addFontUser(MovieFontUser* user) {
  if (std::find(m_fontUsers.begin(), m_fontUsers.end(), user) == m_fontUsers.end())
    m_fontUsers.push_back(user);
}

void ScriptPlayer::removeFontUser(MovieFontUser* user) {
  m_fontUsers.erase(std::remove(m_fontUsers.begin(), m_fontUsers.end(), user), m_fontUsers.end());
}

// The font users let go of the fonts while the characters still stand (a
// user may read a font's character to tell the movie's fonts from others),
// outside the mix lock: what they free is no sound's.
void ScriptPlayer::tellFontUsers() {
  std::vector<MovieFontUser*> fontUsers;
  fontUsers.swap(m_fontUsers);
  for (MovieFontUser* user : fontUsers) user->movieFontsReleased(this);
}

void ScriptPlayer::releaseDictionary() {
  tellFontUsers();
  SoundMixLock lock(m_seams.sound);
  m_fontNames.removeAll();
  m_font4Names.removeAll();
  for (CharacterDefinition*& head : m_dictionary) {
    while (head) {
      CharacterDefinition* next = head->nextInBucket;
      CharacterDefinition::destroy(head, nullptr);
      head = next;
    }
  }
}

void ScriptPlayer::retireDictionary() {
  tellFontUsers();
  for (int32_t chain = 0; chain < kReleasedChain; ++chain) {
    while (CharacterDefinition* record = m_dictionary[chain]) freeCharacter(record->id, false);
  }
}

CharacterDefinition* ScriptPlayer::findCharacter(uint16_t id) const {
  SoundMixLock lock(m_seams.sound);
  CharacterDefinition* record = m_dictionary[id & 0x7f];
  while (record && record->id != id) record = record->nextInBucket;
  // An unresolved import's data is the exported record it stands for.
  while (record && record->kind == kUnresolvedImport) {
    record = reinterpret_cast<CharacterDefinition*>(const_cast<uint8_t*>(record->data));
  }
  return record;
}

void ScriptPlayer::addCharacter(CharacterDefinition* record) {
  SoundMixLock lock(m_seams.sound);
  CharacterDefinition*& head = m_dictionary[record->id & 0x7f];
  record->nextInBucket = head;
  head = record;
}

const CharacterTagData* ScriptPlayer::findTagData(uint16_t id) const {
  const auto found = m_tagData.find(id);
  return found == m_tagData.end() ? nullptr : &found->second;
}

CharacterDefinition* ScriptPlayer::findExportedCharacter(const char* name) const {
  uintptr_t value = 0;
  if (m_exportTable.lookup(name, &value)) return reinterpret_cast<CharacterDefinition*>(value);
  if (movieVersion() >= 6) {
    struct Search {
      const char* name;
      CharacterDefinition* found;
    } search{name, nullptr};
    m_importTable.forEachEntry(
        [](uintptr_t, uintptr_t movie, void* user) {
          auto* s = static_cast<Search*>(user);
          s->found = reinterpret_cast<ScriptPlayer*>(movie)->findExportedCharacter(s->name);
          return s->found == nullptr;
        },
        &search);
    if (search.found) return search.found;
  }
  return secondMovie && secondMovie != this ? secondMovie->findExportedCharacter(name) : nullptr;
}

// ImportAssets (and ImportAssets2): the source URL, then for the second form
// a byte that allows a new load and one reserved byte.
void ScriptPlayer::importAssets(bool secondForm) {
  const char* source = readString();
  if (hasError() || !source || !*source) return;
  if (m_seams.security && m_seams.security->refusesUrl(source)) return;
  MovieScriptSeam* script = m_seams.script;
  if (!script) return;
  importListPosition = position();
  importListEnd = tagEnd();
  ScriptPlayer* loaded = script->findLoadedMovie(source);
  if (loaded) {
    importSource = loaded->depth;
    if (loaded->done) resolveImport(loaded);
  } else if (!secondForm || (tagEnd() > position() && getByte() != 0)) {
    importSource = script->loadIntoNewLevel(source);
  }
  if (importSource != -1) script->holdActions(this);
}

void ScriptPlayer::resolveImport(ScriptPlayer* source) {
  bool allowed = true;
  if (m_seams.security && m_seams.security->startImportCheck(this, source, &allowed)) {
    importResolving = 1;
    return;
  }
  importCheckDone(source, allowed);
}

void ScriptPlayer::importCheckDone(ScriptPlayer* source, bool allowed) {
  importResolving = 0;
  if (isActionScript3 != source->isActionScript3) {
    // Across the two script kinds nothing is imported: reported once, then given up.
    if (m_seams.script) m_seams.script->reportImportAcrossKinds(this, source);
  } else if (!isActionScript3 && allowed) {
    readImports(source);
  }
  importSource = -1;
  importListPosition = 0;
}

// The import list again: (id, name) pairs; each undefined id gets a
// record standing for the character the source exports under the name.
void ScriptPlayer::readImports(ScriptPlayer* source) {
  SParser list;
  list.attach({m_buffer, static_cast<size_t>(bytesReceived)}, importListPosition, bytesReceived);
  if (version >= 8) list.getWord();
  const int32_t end = std::min(importListEnd, bytesReceived);
  const int32_t count = list.position() + 2 <= end ? list.getWord() : 0;
  for (int32_t i = 0; i < count && list.position() + 2 < end; ++i) {
    const uint16_t id = list.getWord();
    const char* name = list.readString();
    if (list.hasError() || !name) {
      if (m_seams.player) m_seams.player->setQuitRequest();
      break;
    }
    if (findCharacter(id)) continue;
    CharacterDefinition* exported = source->findExportedCharacter(name);
    if (!exported) continue;
    CharacterDefinition* unresolved = CharacterDefinition::create();
    unresolved->init(this, id, kUnresolvedImport, 0);
    unresolved->data = reinterpret_cast<const uint8_t*>(exported);
    unresolved->word1 = exported->word1;
    addCharacter(unresolved);
    if (version >= 6) m_exportTable.insert(copyText(name), reinterpret_cast<uintptr_t>(unresolved));
  }
  const auto key = reinterpret_cast<uintptr_t>(source);
  uintptr_t present = 0;
  if (!m_importTable.lookup(key, &present)) m_importTable.insert(key, key);
}

// The first chunk takes the larger of the announced length and the chunk
// (only the chunk for an unknown length or a streaming sound); later ones
// grow by the larger of the chunk and a fifth of what is held.
void ScriptPlayer::appendRawBytes(const uint8_t* bytes, int32_t length) {
  if (length <= 0) return;
  if (rawBytes.capacity() == 0) {
    const bool chunkOnly = expectedLength == -1 || (requestFlags & kRequestStreamSound);
    rawBytes.reserve(chunkOnly ? static_cast<size_t>(length)
                               : std::max<size_t>(static_cast<size_t>(std::max(expectedLength, 0)), length));
  } else if (rawBytes.size() + length > rawBytes.capacity()) {
    rawBytes.reserve(rawBytes.size() + std::max<size_t>(length, rawBytes.size() / 5));
  }
  rawBytes.insert(rawBytes.end(), bytes, bytes + length);
}

bool isMovieSignature(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 3) return false;
  const int first = std::toupper(bytes[0]);
  return (first == 'F' || first == 'C') && std::toupper(bytes[1]) == 'W' && std::toupper(bytes[2]) == 'S';
}

bool isStageSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width < kStageSideLimit && height < kStageSideLimit &&
         width * height <= kStagePixelLimit;
}

bool isXmlDeclaration(const uint8_t* bytes, int32_t length) {
  return bytes && length >= 3 && bytes[0] == '<' && bytes[1] == '?';
}

bool isGifSignature(const uint8_t* bytes, int32_t length) {
  return bytes && length >= 6 &&
         (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

std::string debugInfoUrl(const char* movieUrl) {
  std::string result(movieUrl ? movieUrl : "");
  const size_t query = std::min(result.find('?'), result.size());
  if (query >= 4 && result.compare(query - 4, 4, ".swf") == 0) {
    result[query - 1] = 'd';
  } else {
    result.insert(query, ".swd");
  }
  return result;
}

}  // namespace player
