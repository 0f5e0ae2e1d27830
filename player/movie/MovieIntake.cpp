// The byte intake of a movie: header buffering and checks, the growing
// buffer, inflation of compressed movies, the FileAttributes stage, the
// header parse, frame counting, the debugger-tag search, the first frame,
// the data route of non-movie loads and the end of the stream.
//
// Invariant: every read goes through a reader attached over the received
// bytes; the buffer never grows past the declared length plus one byte, and
// the inflater never writes past the declared length.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "player/movie/ClipEvents.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/TagCodes.h"

namespace player {

namespace {

constexpr int32_t kDebugIdTag = 63;
constexpr int32_t kEnableDebugger2Tag = 64;
constexpr int32_t kDataSlack = 2049;

// The top byte is cast before its shift because a byte of 0x80 or more moved up 24 bits doesn't
// fit a signed int. The bytes 10 27 00 00 (hex) give 0x2710, or 10000.
uint32_t littleEndian32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ScriptPlayer::movieRoute() const { return !hasDataTarget && !policyFile; }

// The reader holds a pointer and a size, so it must be attached again after each growth of the
// buffer, which may move it, and after each new chunk. The read position carries over.
void ScriptPlayer::attachReader() {
  const int32_t at = position();
  attach({m_buffer, static_cast<size_t>(bytesReceived)}, at, declaredLength);
}

// Grows by doubling, capped at limit: with 4096 allocated, 5000 needed and a limit of 100001, the
// new size is 8192. When realloc fails the old buffer and its size stay valid. A borrowed buffer
// is refused because it didn't come from realloc.
bool ScriptPlayer::reserveBuffer(int64_t needed, int64_t limit) {
  if (m_bufferBorrowed) return false;
  if (needed <= static_cast<int64_t>(m_allocated)) return true;
  if (needed > limit) return false;
  const int64_t size = std::min(limit, std::max(needed, static_cast<int64_t>(m_allocated) * 2));
  auto* grown = static_cast<uint8_t*>(std::realloc(m_buffer, static_cast<size_t>(size)));
  if (!grown) return false;
  m_buffer = grown;
  m_allocated = static_cast<size_t>(size);
  return true;
}

void ScriptPlayer::dropInflater() {
  if (!m_inflater) return;
  inflateEnd(m_inflater);
  delete m_inflater;
  m_inflater = nullptr;
  m_inflateEnded = false;
}

void ScriptPlayer::pushData(const uint8_t* bytes, int32_t length) {
  // Stream channels (this timeline's or a sprite's) read these bytes on the
  // mix's thread: they grow under the mix lock.
  SoundMixLock lock(m_seams.sound);
  // Data and policy loads have no movie header; their bytes are only gathered here and handed over
  // in streamDone.
  if (!movieRoute()) {
    collectBytes(bytes, length);
    return;
  }
  if (loadState != kLoadOk || !bytes || length < 0) return;
  // A negative declaredLength means the header is still being gathered. It may arrive split: 5
  // bytes in one chunk and 3 in the next complete it, and what is left of the second chunk goes on
  // as body.
  if (declaredLength < 0) {
    const int32_t n = std::min(8 - headerByteCount, length);
    std::memcpy(headerBytes + headerByteCount, bytes, static_cast<size_t>(n));
    headerByteCount += n;
    bytes += n;
    length -= n;
    if (headerByteCount < 8 || !checkHeader()) return;
  }
  if (length > 0 && !takeBody(bytes, length)) return;
  attachReader();
  if (!attributesDone) {
    // False means either wait for more bytes or a refused load, told apart by loadState. While
    // waiting, the next chunk runs the whole stage again, and the movie header isn't parsed before
    // it succeeds.
    if (!fileAttributesStage()) return;
  } else {
    laterChunkStage();
  }
  parseMovieHeader();
}

// The span is remembered only for the length of the call, and only if these are the movie's first
// bytes. If checkHeader borrows them, m_buffer keeps pointing at the caller's memory, which must
// then stay in place for as long as the movie reads it.
void ScriptPlayer::pushResidentData(std::span<const uint8_t> bytes) {
  const bool fresh = movieRoute() && declaredLength < 0 && headerByteCount == 0 && !m_buffer;
  if (fresh) m_residentBytes = bytes;
  pushData(bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
  m_residentBytes = {};
}

// An uncompressed movie whose resident bytes hold it whole is read in place:
// with everything received, no later chunk writes to or grows the buffer.
bool ScriptPlayer::borrowResidentBytes() {
  if (headerBytes[0] != 'F' || m_residentBytes.size() < static_cast<size_t>(declaredLength)) return false;
  m_buffer = const_cast<uint8_t*>(m_residentBytes.data());
  m_bufferBorrowed = true;
  // A zero allocation together with the borrowed flag makes every request to grow fail, so nothing
  // is appended to the caller's bytes.
  m_allocated = 0;
  bytesReceived = declaredLength;
  return true;
}

// Runs once all eight header bytes are in. On failure it sets loadState, which makes pushData
// ignore every later chunk; on success the buffer holds the header and the reader stands at offset
// 8.
bool ScriptPlayer::checkHeader() {
  dropInflater();
  if (headerBytes[1] != 'W' || headerBytes[2] != 'S' || (headerBytes[0] != 'F' && headerBytes[0] != 'C')) {
    loadState = kLoadRefused;
    return false;
  }
  version = headerBytes[3];
  if (version == 0) {
    loadState = kLoadRefused;
    return false;
  }
  if (isRootMovie()) {
    if (version > m_seams.player->maxMovieVersion()) {
      loadState = kLoadRefused;
      return false;
    }
    m_seams.player->rootHeaderVersion(version);
  }
  versionAbove6 = version > 6;
  const uint32_t length = littleEndian32(headerBytes + 4);
  // The length counts the eight header bytes. It must also fit a positive int32_t, as a negative
  // declaredLength stands for a header not yet read.
  if (length <= 7 || length >= 0x80000000u) {
    loadState = kLoadRefused;
    return false;
  }
  declaredLength = static_cast<int32_t>(length);
  if (headerBytes[0] == 'C') {
    m_inflater = new z_stream{};
    // 15 is zlib's largest window, and a positive value makes it expect the zlib header and
    // checksum around the data.
    if (inflateInit2(m_inflater, 15) != Z_OK) {
      inflateError = m_inflater->msg ? m_inflater->msg : "cannot start";
      delete m_inflater;
      m_inflater = nullptr;
      loadState = kLoadInflateFailed;
      return false;
    }
  }
  if (borrowResidentBytes()) {
    attachReader();
    setPosition(8);
    return true;
  }
  // The buffer starts with the header and grows with the data.
  if (!reserveBuffer(std::min<int64_t>(int64_t{declaredLength} + 1, 4096), int64_t{declaredLength} + 1)) {
    loadState = kLoadNoMemory;
    return false;
  }
  // The header is never compressed, so inflated output starts at offset 8 and positions mean the
  // same in both kinds of movie.
  std::memcpy(m_buffer, headerBytes, 8);
  bytesReceived = 8;
  attachReader();
  setPosition(8);
  return true;
}

bool ScriptPlayer::takeBody(const uint8_t* bytes, int32_t length) {
  if (m_inflater) return inflateBody(bytes, length);
  const int32_t n = std::min(length, declaredLength - bytesReceived);
  // Bytes past the declared length are dropped. This return also covers a borrowed buffer, which
  // is already full and could not be grown.
  if (n <= 0) return true;
  if (!reserveBuffer(int64_t{bytesReceived} + n + 1, int64_t{declaredLength} + 1)) {
    loadState = kLoadNoMemory;
    return false;
  }
  std::memcpy(m_buffer + bytesReceived, bytes, static_cast<size_t>(n));
  bytesReceived += n;
  return true;
}

// Inflates in steps, growing the buffer before each; input left over once
// the declared length is filled means the header lied (a bomb or garbage).
bool ScriptPlayer::inflateBody(const uint8_t* bytes, int32_t length) {
  // Whatever follows the end of the compressed stream is ignored.
  if (m_inflateEnded) return true;
  z_stream& z = *m_inflater;
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = static_cast<uInt>(length);
  while (z.avail_in > 0) {
    // With the declared length filled only the stream's checksum may follow: no room is given then.
    const int32_t room = declaredLength - bytesReceived;
    uInt outRoom = 0;
    if (room > 0) {
      // Room is guessed at four times the input, at least 4096 bytes, and never more than the
      // declared length leaves: 1000 input bytes with plenty of room ask for 4096, 2000 ask for
      // 8000.
      const int64_t step = std::min<int64_t>(room, std::max<int64_t>(int64_t{z.avail_in} * 4, 4096));
      if (!reserveBuffer(int64_t{bytesReceived} + step + 1, int64_t{declaredLength} + 1)) {
        loadState = kLoadNoMemory;
        return false;
      }
      // All the allocated space is offered, not just the step, less the one spare byte at the end.
      outRoom =
          static_cast<uInt>(std::min<int64_t>(static_cast<int64_t>(m_allocated) - 1 - bytesReceived, room));
    }
    z.next_out = m_buffer + bytesReceived;
    z.avail_out = outRoom;
    const uInt inBefore = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    bytesReceived += static_cast<int32_t>(outRoom - z.avail_out);
    // The copied header still says compressed, while the buffer now holds plain movie data.
    m_buffer[0] = 'F';
    if (result == Z_STREAM_END) {
      m_inflateEnded = true;
      return true;
    }
    // A pass that neither takes input nor gives output would repeat forever. This is also how
    // surplus data shows up: with no room left, inflate can do nothing more than finish the
    // checksum.
    const bool progressed = z.avail_in != inBefore || z.avail_out != outRoom;
    if ((result != Z_OK && result != Z_BUF_ERROR) || !progressed) {
      inflateError = z.msg;
      loadState = kLoadInflateFailed;
      return false;
    }
  }
  return true;
}

// Looks ahead with its own reader, so the movie's read position is untouched and the stage can be
// repeated when too little has arrived. The script kind is settled before the security checks,
// which depend on it.
bool ScriptPlayer::fileAttributesStage() {
  if (bytesReceived <= 34 && !wholeFilePresent()) return false;
  SParser scratch;
  scratch.attach({m_buffer, static_cast<size_t>(bytesReceived)}, 8, declaredLength);
  SRECT rect;
  scratch.readRect(&rect);
  // Ten bytes cover what is read next: 4 of frame rate and frame count, 2 of tag header and 4 of
  // attributes.
  if (scratch.position() > bytesReceived - 10 && !wholeFilePresent()) return false;
  scratch.setPosition(scratch.position() + 4);
  const int32_t code = scratch.readTagHeader(bytesReceived);
  if (code == kTagError) return false;
  if (code == kTagIncomplete) {
    // Too few bytes for even the header word, or a cut FileAttributes tag: wait for more.
    const bool headerWordPresent = bytesReceived - scratch.position() >= 2;
    // The tag code sits above the low six bits of the header word. A cut tag of another kind
    // already shows that the movie doesn't open with FileAttributes, so there is no need to wait
    // for the rest of it.
    if (!wholeFilePresent() && (!headerWordPresent || (scratch.tagCode() >> 6) == kFileAttributesTag)) {
      return false;
    }
  } else if (code == kFileAttributesTag && scratch.tagEnd() - scratch.position() >= 4) {
    fileAttributes = scratch.getDWord();
  }
  if ((fileAttributes & kActionScript3Attribute) && !hostedByClassicContent()) isActionScript3 = 1;
  MovieSecuritySeam* security = m_seams.security;
  if (!isActionScript3 && hasLoader && security && security->refuseClassicLoad(this)) {
    loadState = kLoadRefused;
    return false;
  }
  const bool madeContent = contentKind == kContentJpeg || contentKind == kContentEventSound ||
                           contentKind == kContentStreamSound || contentKind == kContentPng ||
                           contentKind == kContentGif;
  // The unsigned comparison makes negative depths count as reserved too: -1 becomes 0xffffffff.
  const bool reservedDepth = static_cast<uint32_t>(depth) > 0x7efffffcu || depth == 15999;
  if (!madeContent && !reservedDepth && security && !security->setUpSecurity(this)) {
    loadState = kLoadRefused;
    return false;
  }
  attributesDone = 1;
  if (!madeContent && !reservedDepth && m_seams.player) {
    m_seams.player->securityContextSettled(this, security ? security->scriptObjectContext(this) : nullptr);
  }
  // Version 8 is left out because laterChunkStage, called below and again for each later chunk,
  // parses the query for it. Other versions parse it just once, here.
  if (version != 8) parseQueryString();
  const bool root = isRootMovie();
  if (root) m_seams.player->logPolicyFileMessage(66, 0, urls[0].m_url.c_str());
  laterChunkStage();
  if (root && !(requestFlags & kRequestRoot)) {
    const char* text = m_seams.player->startupVariablesText();
    if (text && *text && m_seams.script) m_seams.script->parseVariables(this, text);
    m_seams.player->releaseStartupVariablesText();
  }
  return true;
}

void ScriptPlayer::laterChunkStage() {
  if (version == 8) parseQueryString();
}

// For a url ending in "?a=1&b=2" the script gets "a=1&b=2". Without a question mark nothing is
// parsed.
void ScriptPlayer::parseQueryString() {
  const char* text = url.m_url.c_str();
  const char* query = text ? std::strchr(text, '?') : nullptr;
  if (hasDataTarget || !query || !m_seams.script) return;
  m_seams.script->parseVariables(this, query + 1);
}

// True keeps a movie from being marked as ActionScript 3. The root is never hosted. Any level
// outside the three top depths, a nonzero depth of its own, or a load with neither a loader nor
// the root request flag makes the answer true.
bool ScriptPlayer::hostedByClassicContent() const {
  ScriptPlayer* root = m_seams.player ? m_seams.player->rootMovie() : nullptr;
  if (root == this) return false;
  for (const ScriptPlayer* level = root ? root->nextLevel : nullptr; level; level = level->nextLevel) {
    const uint32_t d = static_cast<uint32_t>(level->depth);
    if (d != 0x7efffffdu && d != 0x7efffffeu && d != 0x7effffffu) return true;
  }
  if (depth != 0) return true;
  return !(requestFlags & kRequestRoot) && !hasLoader;
}

void ScriptPlayer::parseMovieHeader() {
  if (!m_buffer) return;
  // The size check must come first, since movieHeaderSize needs the byte at offset 8. Until the
  // full header is in, each chunk tries again; afterwards headerParsed keeps this from running
  // twice.
  if (!headerParsed && bytesReceived > 8 && bytesReceived >= movieHeaderSize(m_buffer[8])) {
    setPosition(8);
    readRect(&frameRect);
    // The rate is stored in 1/256 frames: 0x1800 is 6144, or 24 frames per second, giving an
    // interval of about 41.7 ms. A rate of zero gets 1 ms instead of a division by zero.
    frameRate = getWord() / 256.0;
    if (isRootMovie()) m_seams.player->setBitmapGleanCount(static_cast<uint32_t>(frameRate * 10));
    frameInterval = frameRate == 0 ? 1.0 : 1000.0 / frameRate;
    frameCount = getWord();
    // The frame count and the debug search each walk the tags at their own pace, so each has its
    // own position, both starting at the first tag.
    firstTagPosition = scanPosition = startPosition = debugScanPosition = position();
    currentFrame = -1;
    headerParsed = 1;
    if (isRootMovie()) {
      // Twips to pixels: a width of 11000 becomes 550.
      m_seams.player->setContentSize((frameRect.xmax - frameRect.xmin) / 20,
                                     (frameRect.ymax - frameRect.ymin) / 20);
    }
  }
  scanForDebugTag();
  if (!headerParsed) return;
  if (wholeFilePresent()) {
    lastLoadedFrame = kAllFramesLoaded;
    return;
  }
  countFrames();
}

// Resumes where the last chunk stopped. scanPosition moves only past complete tags, so a tag cut
// by the end of the data is read again from its header when more arrives.
void ScriptPlayer::countFrames() {
  SParser scan;
  scan.attach({m_buffer, static_cast<size_t>(bytesReceived)}, scanPosition, declaredLength);
  while (scan.position() < declaredLength) {
    const int32_t code = scan.readTagHeader(bytesReceived);
    if (code == kTagIncomplete) return;
    if (code == kTagError) {
      if (m_seams.player) m_seams.player->setQuitRequest();
      return;
    }
    scan.setPosition(scan.tagEnd());
    scanPosition = scan.position();
    if (code == kShowFrameTag) {
      ++lastLoadedFrame;
      if (m_seams.script) m_seams.script->sendClipEvent(this, kClipEventData);
    }
  }
}

// Mode 2 means undecided, and the first movie with a debug tag settles it in the player itself
// through the reference. Since requestDebugInfo returns at once for ActionScript 3, a request goes
// out only for a classic movie with mode 1 already set.
void ScriptPlayer::settleDebuggerMode() {
  int32_t& mode = m_seams.player->debuggerMode();
  if (mode == 2) mode = isActionScript3 ? 1 : 0;
  // Only a debugger that is on asks for the debug information.
  if (mode == 1) requestDebugInfo();
}

// Debug tags count only up to the end of the first frame. While seekingDebugTag stays set,
// checkFirstFrame holds the start back, so every outcome that settles the question clears it.
void ScriptPlayer::scanForDebugTag() {
  if (!isMovieSignature(m_buffer, bytesReceived) && !isXmlDeclaration(m_buffer, bytesReceived)) {
    seekingDebugTag = 0;
    return;
  }
  if (!seekingDebugTag || !headerParsed) return;
  SParser scan;
  scan.attach({m_buffer, static_cast<size_t>(bytesReceived)}, debugScanPosition, declaredLength);
  while (seekingDebugTag) {
    const int32_t code = scan.readTagHeader(bytesReceived);
    if (code == kTagIncomplete) return;
    if (code == kTagError) {
      if (m_seams.player) m_seams.player->setQuitRequest();
      return;
    }
    scan.setPosition(scan.tagEnd());
    debugScanPosition = scan.position();
    if (code == kShowFrameTag) {
      seekingDebugTag = 0;
    } else if (code == kDebugIdTag || code == kEnableDebugger2Tag) {
      seekingDebugTag = 0;
      if (m_seams.player) settleDebuggerMode();
    } else if (code == 0 && scan.position() >= bytesReceived) {
      seekingDebugTag = 0;  // End of a movie without frames
    }
  }
}

void ScriptPlayer::requestDebugInfo() {
  if (isActionScript3 || !m_seams.player) return;
  debugRequestTime = static_cast<int32_t>(m_seams.player->milliseconds());
  const char* movieUrl = url.m_url.c_str();
  if (!movieUrl) return;
  const char* settings = m_seams.player->settingsManagerUrl();
  if (settings && std::strcmp(settings, movieUrl) == 0) return;
  // 18 is the length of the prefix, so any resource number after it matches.
  if (std::strncmp(movieUrl, "res://RESOURCE_ID_", 18) == 0) return;
  if (m_seams.stream) m_seams.stream->startRequest(debugInfoUrl(movieUrl).c_str(), kRequestDebugInfo, this);
}

void ScriptPlayer::checkFirstFrame() {
  if (m_buffer) {
    scanForDebugTag();
    if (seekingDebugTag) return;
  }
  MoviePlayerSeam* host = m_seams.player;
  const bool isRoot = isRootMovie();
  if ((isRoot && !host->rootStarted()) || (requestFlags & kRequestRoot)) {
    bool ready = false;
    // An uncompressed movie tries its first frame at once; a compressed one waits until a whole
    // frame has been counted.
    const bool seek = m_inflater == nullptr || lastLoadedFrame >= 0 || wholeFilePresent();
    if (seek) {
      const bool completed = m_seams.script && m_seams.script->seekFrame(this, 0);
      // A compressed movie is ready as soon as the seek was made. An uncompressed one needs the
      // seek to complete or the file to be whole, and otherwise tries again on a later call.
      ready = m_inflater ? true : completed || wholeFilePresent();
    }
    // The seek runs movie content, which may have asked the player to quit, so this is tested
    // after it.
    if (!host || host->isQuitting()) return;
    if (ready) {
      host->rootFirstFrameReady(this);
    } else {
      host->updateStageLayout();
    }
    return;
  }
  if (flags & kNoLoadEvent) return;
  if ((lastLoadedFrame >= 0 || wholeFilePresent()) && !loadEventSent) {
    loadEventSent = 1;
    if (m_seams.script) m_seams.script->sendClipEvent(this, kClipEventLoad);
  }
}

// Growth here is exact plus slack, since needed and limit are equal: 1000 first bytes allocate
// 3049, and 2000 more then fit without growing. On this route declaredLength follows the allocated
// size, not the amount received.
bool ScriptPlayer::appendToDataBuffer(const uint8_t* bytes, int32_t length) {
  if (length <= 0) return true;
  const int64_t needed = int64_t{bytesReceived} + length;
  if (needed >= INT32_MAX - kDataSlack) return false;
  if (needed > static_cast<int64_t>(m_allocated) &&
      !reserveBuffer(needed + kDataSlack, needed + kDataSlack)) {
    return false;
  }
  std::memcpy(m_buffer + bytesReceived, bytes, static_cast<size_t>(length));
  bytesReceived = static_cast<int32_t>(needed);
  declaredLength = static_cast<int32_t>(m_allocated);
  return true;
}

void ScriptPlayer::collectBytes(const uint8_t* bytes, int32_t length) {
  // Once memory has run out later chunks are dropped, so the text never continues after a gap.
  if (loadState == kLoadNoMemory || !bytes) return;
  if (!appendToDataBuffer(bytes, length)) loadState = kLoadNoMemory;
}

void ScriptPlayer::deliverPolicyText(bool success) {
  const uint8_t zero = 0;
  appendToDataBuffer(&zero, 1);
  if (m_seams.stream)
    m_seams.stream->deliverPolicyFile(this, reinterpret_cast<const char*>(m_buffer), success);
}

// Must be the last step of a load: the text delivered before it points into the buffer freed here.
void ScriptPlayer::endDataLoad() {
  freeBuffer();
  declaredLength = -1;
  destroy();
}

// Ends a load according to its kind. The movie branch returns early and keeps its buffer for
// playing; the handle, policy and variable loads go on to endDataLoad.
void ScriptPlayer::streamDone(bool success, int32_t) {
  // Only a success is held back, for resumeDeferred to replay; a failure is handled at once.
  if (completionDeferred && success && !isShuttingDownOrQuitting()) {
    completionPending = 1;
    return;
  }
  if (contentKind == kContentStreamSound) {
    // Two zero bytes form a tag header with code 0 and length 0, the End tag.
    static constexpr uint8_t kEndTag[2] = {0, 0};
    pushData(kEndTag, 2);
  }
  dropInflater();
  if (discard) {
    destroy();
    return;
  }
  if (loadIntoHandle) {
    if (targetHandle) {
      ScriptPlayer* target = targetHandle->movie;
      if (target && target->m_buffer && target->wholeFilePresent()) {
        target->checkFirstFrame();
        if (m_seams.player) m_seams.player->startPlayback();
      }
      targetHandle->release();
      targetHandle = nullptr;
    }
    done = 1;
  } else if (policyFile) {
    deliverPolicyText(success);
  } else if (!hasDataTarget) {
    if (success) {
      if (levelLoad) {
        // The pending level's own timeline plays no frame: one pass over
        // its frames defines its characters (an event sound load's sound
        // 1). A streaming sound load's timeline plays its own frames, so
        // no pass runs its stream through at once.
        if (!(requestFlags & kRequestStreamSound)) dispatchToFrame(frameCount);
      } else if (m_seams.script) {
        m_seams.script->sendClipEvent(this, kClipEventData);
      }
    }
    // A sound load's Sound hears the end of its load.
    if (classicTarget && m_seams.sound && !isShuttingDownOrQuitting())
      m_seams.sound->soundLoadFinished(classicTarget, success);
    if (success) {
      // checkFirstFrame may have sent the load event already; the shared flag keeps it to one.
      if (!loadEventSent && !(flags & kNoLoadEvent)) {
        loadEventSent = 1;
        if (m_seams.script) m_seams.script->sendClipEvent(this, kClipEventLoad);
      }
      done = 1;
    }
    const bool shuttingDown = m_seams.player && m_seams.player->isShuttingDown();
    if (hasLoader && !shuttingDown && m_seams.script) {
      // Bytes of no known type, and an image whose header made no movie, loaded nothing.
      const bool imageUnmade =
          (contentKind == kContentJpeg || contentKind == kContentPng || contentKind == kContentGif) &&
          declaredLength < 0;
      const bool nothing = contentKind == kContentNone || imageUnmade;
      // A success reports 0, or 2124 if nothing usable came of it. A failure reports 2036 if the
      // stream had opened and 2035 if not.
      const int32_t error = success ? (nothing ? 2124 : 0) : (opened ? 2036 : 2035);
      m_seams.script->loadFinished(this, success, error);
    }
    return;
  } else {
    const uint8_t zero = 0;
    appendToDataBuffer(&zero, 1);
    // The count includes the terminator just added, so an empty reply has 1 byte and is delivered
    // as null, like a failed one.
    const bool text = success && bytesReceived > 1;
    if (m_seams.script && !isShuttingDownOrQuitting()) {
      m_seams.script->deliverVariables(this, text ? reinterpret_cast<const char*>(m_buffer) : nullptr);
    }
    hasDataTarget = false;
  }
  endDataLoad();
}

void ScriptPlayer::resumeDeferred(bool success) {
  // Cleared first, or streamDone below would put the completion off again.
  completionDeferred = 0;
  if (done) return;
  if (!success) {
    streamDone(false, version);
    return;
  }
  if (!heldBytes.empty()) {
    std::vector<uint8_t> held;
    // The held bytes are moved out before delivery, so heldBytes is already empty while
    // deliverContent runs. They go in before the pending completion, which keeps the order of the
    // stream.
    held.swap(heldBytes);
    deliverContent(held.data(), static_cast<int32_t>(held.size()));
  }
  if (completionPending) {
    completionPending = 0;
    if (contentKind == kContentNone) contentDone();
    streamDone(true, version);
  }
}

}  // namespace player
