// The tag dispatcher and the frame tags: placements, removals, ShowFrame,
// the byte-code tags and EnableDebugger2.
//
// Every handler read is bounded by the tag end: a field that would end past
// it sets the reader's error flag and ends the handler, and the dispatcher
// turns the flag into the player's quit request. Byte code is never run from
// the movie: a block may only be the 24-byte stub (four zero bytes and the
// digest that selects a compiled block).
#include <algorithm>
#include <cstring>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/movie/FilterListReader.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TextDefinitions.h"

namespace player {

namespace {

// The values are in no numeric order, and the dispatcher also handles some codes as plain numbers,
// such as 10, 48 and 75. runFrameAbcTags relies on kEnd and kShowFrame being 0 and 1: its scan
// goes on while a code is above kShowFrame.
enum TagCode : int32_t {
  kEnd = 0,
  kShowFrame = 1,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kSetBackgroundColor = 9,
  kImportAssets = 57,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kFrameLabel = 43,
  kExportAssets = 56,
  kVideoFrame = 61,
  kEnableDebugger2 = 64,
  kPlaceObject3 = 70,
  kImportAssets2 = 71,
  kDoAbc = 72,
  kSymbolClass = 76,
  kDoAbc2 = 82,
  kDefineShape = 2,
  kFreeCharacter = 3,
  kDefineBits = 6,
  kDefineButton = 7,
  kJpegTables = 8,
  kDefineBitsLossless = 20,
  kDefineBitsJpeg2 = 21,
  kDefineShape2 = 22,
  kDefineShape3 = 32,
  kDefineButton2 = 34,
  kDefineBitsJpeg3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineSprite = 39,
  kDefineMorphShape = 46,
  kDoInitAction = 59,
  kDefineVideoStream = 60,
  kDebugId = 63,
  kSetTabIndex = 66,
  kDefineScalingGrid = 78,
  kDefineShape4 = 83,
  kDefineMorphShape2 = 84,
  kDefineSceneAndFrameLabelData = 86,
  kDefineBinaryData = 87,
  kDefineBitsJpeg4 = 90,
  kPlaceBitmap = 85,
  kDefineSound = 14,
  kStartSound = 15,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kSoundStreamHead2 = 45,
  kStartSound2 = 89,
  kMadeSound = 1022,
};

// Both bits lie above the low byte, so they can arrive with PlaceObject3, whose flags are a 16-bit
// word, but not with PlaceObject2, whose flags are one byte of at most 0xFF.
constexpr uint32_t kPlaceClassName = 0x800, kPlaceImage = 0x1000;
// The stub is four zero bytes plus the digest, 4 + 20 = 24, so the digest starts at byte 4 of a
// block.
constexpr int32_t kStubLength = 24, kDigestLength = 20;

bool isAbcTag(int32_t code) { return code == kDoAbc || code == kDoAbc2 || code == kSymbolClass; }

// Definition tags and the other tags that every timeline pass reads, frames or not.
bool isDefinitionTag(int32_t code) {
  // A code listed here does not reach dispatchFrameTag, and a code missing here does not reach the
  // definition switch, so a new case in that switch needs its entry here too. Codes such as 67, 69
  // and 80 are listed without a case; they fall to the default and are stepped over.
  static constexpr int32_t kCodes[] = {0,  2,  3,  6,  7,  8,  10, 11, 13, 14, 17, 20, 21, 22, 23,  32, 33,
                                       34, 35, 36, 37, 39, 46, 48, 56, 57, 60, 62, 63, 64, 65, 67,  68, 69,
                                       71, 73, 74, 75, 78, 80, 81, 83, 84, 85, 86, 87, 90, 91, 1022};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

bool need(SParser& reader, int32_t count) { return reader.needInTag(count); }

// A NUL-terminated text that ends before the tag end, or null with the error flag.
const char* readTagString(SParser& reader) {
  const char* text = reader.readString();
  // The end is checked after the read, since the terminator may lie in a later tag. A NUL that is
  // the tag's last byte leaves the position equal to tagEnd, which passes.
  if (!text || reader.hasError() || reader.position() > reader.tagEnd()) {
    reader.setError();
    return nullptr;
  }
  return text;
}

}  // namespace

// For the movie's own timeline the limit is the count of bytes received, so a tag that is
// incomplete now can be read on a later call; other timelines use their own availableLength.
int32_t ScriptThread::readableLength() const {
  return isOwnTimeline() ? m_movie->bytesReceived : availableLength;
}

// The movie is itself a timeline, so comparing addresses tells its main timeline from one nested
// in it.
bool ScriptThread::isOwnTimeline() const { return static_cast<const ScriptThread*>(m_movie) == this; }

const uint8_t* ScriptThread::tagBytes() const { return isOwnTimeline() ? m_movie->buffer() : m_data; }

namespace {

// The movie's imports are resolved when it has no import source or the source has finished.
bool importsResolved(ScriptPlayer& movie, const MovieSeams& seams) {
  // An importSource of -1 means that nothing is outstanding. A false result makes dispatchMovieTag
  // return 1 before it reads the next header, so the same tag is tried again later.
  if (movie.importSource == -1) return true;
  if (movie.importResolving || !seams.script) return false;
  ScriptPlayer* source = seams.script->movieAtLevel(movie.importSource);
  if (!source) return false;
  // Another movie must be fully read, not refused and free of outstanding imports itself. With A
  // importing from B and B from C, A therefore waits until B has been resolved against C.
  if (source != &movie && (!source->done || source->refused || source->importSource != -1)) return false;
  // A movie that imports from itself needs to be fully read first, as its own dictionary is the
  // source.
  if (source == &movie && !movie.done) return false;
  movie.resolveImport(source);
  // A pending level movie was held back by the import, so once that is settled it is dispatched on
  // to its last frame at once.
  if (movie.levelLoad && movie.importSource == -1) movie.dispatchToFrame(movie.frameCount);
  // Tested again because resolveImport may leave the source set, in which case the caller keeps
  // waiting.
  return movie.importSource == -1;
}

}  // namespace

// Handles one tag and returns 2 when the timeline has already ended, 1 when it must wait for an
// import or for more bytes, -1 on a malformed header, and otherwise loadState. The import check
// comes before the header is read, so waiting leaves the reader where it was.
int32_t ScriptThread::dispatchMovieTag() {
  if (atEnd) return 2;
  ScriptPlayer& movie = *m_movie;
  if (!(movie.requestFlags & kRequestStreamSound) && !importsResolved(movie, m_seams)) return 1;
  const int32_t code = readTagHeader(readableLength());
  if (code == kTagError) {
    if (m_seams.player) m_seams.player->setQuitRequest();
    return -1;
  }
  if (code == kTagIncomplete) return 1;
  // Called before the handler so that the tag is recorded from its start; the matching endTag
  // follows the handler below.
  TimelineKeptStates* kept = followTag(code);
  if (isDefinitionTag(code)) {
    switch (code) {
      case kEnd:
        atEnd = true;
        break;
      case 17:
      case 23:
        handleButtonExtra(code == 17 ? 0 : 1);
        break;
      case kExportAssets:
        if (!movie.isActionScript3) exportAssets();
        break;
      case kImportAssets:
        // A version of 0 falls back to movieVersion(). ImportAssets is obeyed up to version 7 and
        // skipped from 8 on, while ImportAssets2 is taken at every version.
        if ((movie.version ? movie.version : movie.movieVersion()) <= 7) movie.importAssets(false);
        break;
      case kImportAssets2:
        movie.importAssets(true);
        break;
      case kEnableDebugger2:
        if (m_seams.player) {
          int32_t& mode = m_seams.player->debuggerMode();
          // A mode of 2 is still undecided, and the first movie to carry the tag settles it: 1 for
          // ActionScript 3, 0 otherwise. As mode is a reference into the player, the choice lasts,
          // and later movies of the other kind skip the tag.
          if (mode == 2) mode = movie.isActionScript3 ? 1 : 0;
          if ((movie.isActionScript3 && mode == 1) || (!movie.isActionScript3 && mode == 0))
            enableDebugger2();
        }
        break;
      case 65:
        handleScriptLimits();
        break;
      case 74:
        handleTextSettings();
        break;
      case kDefineShape:
      case kDefineShape2:
      case kDefineShape3:
      case kDefineShape4:
        defineShape(code);
        break;
      case kDefineMorphShape:
      case kDefineMorphShape2:
        defineMorphShape(code);
        break;
      case kFreeCharacter:
        freeCharacterTag();
        break;
      case kDefineBits:
      case kDefineBitsLossless:
      case kDefineBitsJpeg2:
      case kDefineBitsJpeg3:
      case kDefineBitsLossless2:
      case kDefineBitsJpeg4:
        defineBits(code);
        break;
      case kJpegTables:
        jpegTables();
        break;
      case kDefineButton:
      case kDefineButton2:
        defineButton(code);
        break;
      case kDefineSprite:
        defineSprite();
        break;
      case kDefineVideoStream:
        defineVideoStream();
        break;
      case kDefineBinaryData:
        defineBinaryData();
        break;
      case kDefineScalingGrid:
        defineScalingGrid();
        break;
      case kDefineSceneAndFrameLabelData:
        defineSceneAndFrameLabelData();
        break;
      case kDebugId:
        debugId();
        break;
      case kPlaceBitmap:
        placeBitmapTag();
        break;
      case kDefineSound:
      case kMadeSound:
        defineSound(*this, code == kMadeSound);
        break;
      case 10:
        defineFont(*this);
        break;
      case 11:
      case 33:
        defineText(*this);
        break;
      case 13:
      case 62:
        defineFontInfo(*this);
        break;
      case 37:
        defineEditText(*this);
        break;
      case 48:
      case 75:
        defineFont2(*this);
        break;
      case 73:
        defineFontAlignZones(*this);
        break;
      case 91:
        defineFont4(*this);
        break;
      default:
        break;
    }
  } else {
    bool frameTags = true;
    if (movie.levelLoad) {
      if (isAbcTag(code)) {
        // While a level movie is pending, the first byte-code tag just marks where to start. With
        // DoABC2 at 100 and SymbolClass at 900, the first stores 100 and the second runs
        // everything from 100. A SymbolClass that comes first is merely marked.
        if (firstAbcTag < 0) {
          firstAbcTag = tagStart();
        } else if (code == kSymbolClass) {
          // The tag end is saved before the run and restored after it, so dispatching continues
          // behind this SymbolClass whatever the run does to the reader.
          const int32_t resume = tagEnd();
          runFrameAbcTags();
          setPosition(resume);
        }
      }
      // The main timeline of a pending level movie skips its frame tags unless kRequestStreamSound
      // is set; nested timelines still get theirs.
      frameTags = (movie.requestFlags & kRequestStreamSound) || !isOwnTimeline();
    }
    if (frameTags) dispatchFrameTag(code);
  }
  // currentFrame is read after the handler, so for a ShowFrame it is the number already advanced.
  if (kept) kept->endTag(tagEnd(), currentFrame);
  // Handlers may return early or leave bytes unread; jumping to the tag end puts the reader on the
  // next header in either case.
  setPosition(tagEnd());
  if (hasError() && m_seams.player) m_seams.player->setQuitRequest();
  // Checked after the error flag has been turned into a quit request, so a tag that fails can
  // already return kLoadStopped from this call.
  if (m_seams.player && m_seams.player->isQuitting()) loadState = kLoadStopped;
  return loadState;
}

TimelineKeptStates* ScriptThread::followTag(int32_t code) {
  // A pending level movie's own timeline reads no frame tags.
  if (m_movie->levelLoad) {
    m_keptStates.reset();
    return nullptr;
  }
  // A currentFrame of -1 at the start position means that no ShowFrame has been counted yet, the
  // one point where recording can begin without missing a tag.
  if (currentFrame == -1 && tagStart() == startPosition) {
    // Only a timeline that seeks past its first frame keeps states.
    if (!m_keptStates && (flags & kSeeking))
      m_keptStates = std::make_unique<TimelineKeptStates>(m_movie->isActionScript3);
    if (m_keptStates) m_keptStates->atStart(startPosition);
  }
  if (!m_keptStates) return nullptr;
  m_keptStates->beginTag(tagStart(), code);
  return m_keptStates.get();
}

// Gives a pointer into the buffer without moving the reader. The NUL must lie inside the tag: a
// body of 'a', 'b', 0 yields "ab", the same body without the 0 yields null, and a lone 0 yields an
// empty string.
const char* tagText(const SParser& reader, const uint8_t* buffer) {
  const int32_t from = reader.position(), to = reader.tagEnd();
  if (from < 0 || from >= to) return nullptr;
  const void* nul = std::memchr(buffer + from, 0, static_cast<size_t>(to - from));
  return nul ? reinterpret_cast<const char*>(buffer + from) : nullptr;
}

// Walks the headers from offset 0 and returns the offset just past the End tag's header. A result
// of 0 means there is no complete stream; a malformed header also requests the quit, while running
// out of bytes does not.
int32_t tagStreamLength(ScriptThread& timeline, const uint8_t* bytes, int32_t end) {
  SParser scan;
  scan.attach({bytes, static_cast<size_t>(std::max(0, end))}, 0, end);
  for (;;) {
    const int32_t code = scan.readTagHeader(end);
    if (code == kTagError) {
      if (timeline.seams().player) timeline.seams().player->setQuitRequest();
      return 0;
    }
    if (code == kTagIncomplete) return 0;  // the bytes end before an End tag
    if (code == kEnd) return scan.position();
    scan.setPosition(scan.tagEnd());
  }
}

void ScriptThread::dispatchFrameTag(int32_t code) {
  switch (code) {
    case kShowFrame:
      showFrame();
      break;
    case kPlaceObject:
      placeObject();
      break;
    case kRemoveObject:
    case kRemoveObject2:
      removeObject(code == kRemoveObject);
      break;
    case kSetBackgroundColor:
      if (m_seams.display && need(*this, 3)) {
        // Separate initialisers fix the order of the three reads, which operands of one expression
        // would not. Bytes 0x12, 0x34, 0x56 give 0x123456.
        const uint32_t r = getByte(), g = getByte(), b = getByte();
        m_seams.display->setBackgroundColor(this, r << 16 | g << 8 | b);
      }
      break;
    case kPlaceObject2:
      placeObject2(true);
      if (hasError() && m_seams.player) m_seams.player->setQuitRequest();
      break;
    case kPlaceObject3:
      placeObject2(false);
      break;
    case kFrameLabel:
      // A label without its NUL inside the tag leaves the earlier labelText in place.
      if (const char* label = tagText(*this, tagBytes())) {
        labelText = label;
        if (m_keptStates) m_keptStates->labelled();
      }
      break;
    case kVideoFrame:
      handleVideoFrame();
      break;
    case kDoInitAction:
      doInitAction();
      break;
    case kSetTabIndex:
      setTabIndex();
      break;
    case kDoAbc:
    case kSymbolClass:
    case kDoAbc2:
      // Only the frame's first byte-code tag is marked; showFrame later scans from there and picks
      // up the others.
      if (firstAbcTag < 0 && !m_movie->hostedByClassicContent()) firstAbcTag = tagStart();
      break;
    case kSoundStreamHead:
    case kSoundStreamHead2:
      soundStreamHead();
      break;
    case kStartSound:
    case kStartSound2:
    case kSoundStreamBlock:
      // With a stream channel the pull callback reads these in step with the sound.
      if (streamChannelRunning() || (flags & kSeeking)) break;
      if (code == kStartSound) {
        startSound(*this, nullptr, -1, 0, 0);
      } else if (code == kStartSound2) {
        startSound2(*this);
      } else {
        soundStreamBlock();
      }
      break;
    default:  // actions and the rest come with their own parts of the player
      break;
  }
}

void ScriptThread::placeObject() {
  PlaceObjectRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasMatrix;
  record.placer = this;
  if (!need(*this, 2)) {
    if (m_seams.player) m_seams.player->setQuitRequest();
    return;
  }
  record.character = m_movie->findCharacter(getWord());
  if (!need(*this, 2)) return;
  record.depth = getWord();
  // An unknown id drops the placement without setting the error flag, so playing goes on.
  if (!record.character) return;
  readMatrixChecked(&record.matrix);
  if (hasError()) return;
  // The colour transform has no flag in this tag: bytes left after the matrix mean that it is
  // present.
  if (position() < tagEnd()) {
    readColorTransformChecked(&record.colorTransform, false);
    if (hasError()) return;
    record.flags |= kPlaceHasColorTransform;
  }
  record.clipActionsVersion = m_movie->version ? m_movie->version : m_movie->movieVersion();
  if (m_keptStates) m_keptStates->placed(record.depth, record.character->kind);
  if (m_seams.display) m_seams.display->placeObject(this, record);
}

// The optional fields have no lengths of their own, so each must be read, in this order, exactly
// when its flag is set; a skipped or swapped read would shift all that follow.
void ScriptThread::placeObject2(bool isPlaceObject2) {
  ScriptPlayer& movie = *m_movie;
  PlaceObjectRecord record;
  record.placer = this;
  // The smallest body is the flags plus a two-byte depth: 1 + 2 for PlaceObject2, 2 + 2 for
  // PlaceObject3.
  if (!need(*this, isPlaceObject2 ? 3 : 4)) return;
  const uint32_t flags = isPlaceObject2 ? getByte() : getWord();
  record.flags = flags;
  record.depth = getWord();
  if ((flags & kPlaceClassName) && movie.isActionScript3) {
    const char* className = readTagString(*this);
    if (!className) return;
    CharacterDefinition* bound =
        m_seams.code ? m_seams.code->characterForPlacedClass(&movie, className) : nullptr;
    // A class with no bound character, or an image placement whose character is not a bitmap, ends
    // the handler with nothing placed and no error set.
    if (!bound || ((flags & kPlaceImage) && bound->kind != kBitmapCharacter)) return;
    record.character = bound;
  } else if (flags & kPlaceHasCharacter) {
    if (!need(*this, 2)) return;
    record.character = movie.findCharacter(getWord());
    if (!record.character || ((flags & kPlaceImage) && record.character->kind != kBitmapCharacter)) return;
  }
  if (flags & kPlaceHasMatrix) readMatrixChecked(&record.matrix);
  if (flags & kPlaceHasColorTransform) readColorTransformChecked(&record.colorTransform, true);
  if (hasError()) return;
  if (flags & kPlaceHasRatio) {
    if (!need(*this, 2)) return;
    record.ratio = getWord();
  }
  if (flags & kPlaceHasName) {
    const char* name = readTagString(*this);
    if (!name) return;
    record.name = m_seams.display ? m_seams.display->nameAtom(name) : kNoName;
  }
  if (flags & kPlaceHasClipDepth) {
    if (!need(*this, 2)) return;
    record.clipDepth = getWord();
  }
  // The display list copies the list onto the object's own surface; this
  // one is freed when the placement is done.
  render::SurfaceFilterList filters;
  if (flags & kPlaceHasFilterList) {
    readFilterList(*this, &filters);
    // The filter list has a variable length, so its end is checked once it has been read.
    if (hasError() || position() > tagEnd()) {
      setError();
      return;
    }
    record.filters = &filters;
  }
  if (flags & kPlaceHasBlendMode) {
    if (!need(*this, 1)) return;
    record.blendMode = getByte();
  }
  if (flags & kPlaceHasCacheAsBitmap) {
    if (!need(*this, 1)) return;
    record.cacheAsBitmap = getByte();
  }
  if ((flags & kPlaceHasClipActions) && !movie.isActionScript3) {
    if (position() > tagEnd()) {
      setError();
      return;
    }
    // The actions are not parsed here: the record points into the movie's buffer and takes the
    // rest of the tag as their length, which is why this field comes last.
    record.clipActions = movie.buffer() + position();
    record.clipActionsLength = tagEnd() - position();
    record.clipActionsPosition = position() + fileBase;
  } else {
    // The record has no action pointer on this path, so the flag is cleared to keep the two in
    // agreement.
    record.flags &= ~kPlaceHasClipActions;
  }
  record.clipActionsVersion = movie.version ? movie.version : movie.movieVersion();
  if (m_keptStates) {
    // The kept states are told before the display is checked, so they follow the timeline even
    // without a display.
    if (flags & kPlaceMove) {
      m_keptStates->moved(record.depth, flags);
    } else if (record.character) {
      m_keptStates->placed(record.depth, record.character->kind);
    }
  }
  if (!m_seams.display) return;
  if (flags & kPlaceMove) {
    m_seams.display->moveObject(this, record);
  } else {
    m_seams.display->placeObject(this, record);
  }
}

void ScriptThread::removeObject(bool withCharacterId) {
  if (!need(*this, withCharacterId ? 4 : 2)) return;
  // Still read, because the depth lies behind it.
  if (withCharacterId) getWord();  // the id plays no part in the removal
  const int32_t at = getWord();
  if (m_keptStates) m_keptStates->removed(at);
  if (m_seams.display) m_seams.display->removeObjectAtDepth(this, at);
}

void ScriptThread::showFrame() {
  // Runs before the frame is counted, so code started here still sees the previous number, -1 on
  // the first frame.
  runFrameAbcTags();
  ++currentFrame;
}

// Collects the byte-code tags from firstAbcTag up to the next ShowFrame or the end of the bytes,
// hands over the blocks, binds the symbols and then runs what is pending. A separate reader does
// the scanning, so the timeline's own position is not used.
void ScriptThread::runFrameAbcTags() {
  if (firstAbcTag < 0 || !m_movie->isActionScript3) return;
  ScriptPlayer& movie = *m_movie;
  const int32_t available = readableLength();
  SParser scan;
  scan.attach({movie.buffer(), static_cast<size_t>(std::max(0, available))}, firstAbcTag, available);
  // The frame's tags up to its ShowFrame, then the two passes over them.
  struct AbcTag {
    // Offsets into the movie's buffer; start also serves as the tag's key in abcTagsRun.
    int32_t code, start, body, end;
  };
  std::vector<AbcTag> tags;
  bool handedOver = false;
  for (int32_t code; (code = scan.readTagHeader(available)) > kShowFrame; scan.setPosition(scan.tagEnd())) {
    if (isAbcTag(code)) tags.push_back({code, scan.tagStart(), scan.position(), scan.tagEnd()});
  }
  // Blocks go first and symbols second, so a SymbolClass standing before its block in the frame is
  // still bound after that block is handed over.
  for (const AbcTag& tag : tags) {
    if (tag.code == kSymbolClass || abcTagsRun.contains(tag.start)) continue;
    // Entered before the checks below, so a refused block is not tried again when the frame is
    // replayed.
    abcTagsRun.insert(tag.start, 1);
    scan.attach({movie.buffer(), static_cast<size_t>(std::max(0, available))}, tag.body, tag.end);
    bool execute = true;
    if (tag.code == kDoAbc2) {
      if (tag.end - tag.body < 4) continue;
      // Bit 0 of the flags asks for the block to be handed over without being executed: flags of 1
      // give execute false, flags of 0 give true.
      execute = !(scan.getDWord() & 1);
      const char* name = scan.readString();
      if (!name || scan.hasError()) continue;
    }
    const int32_t at = scan.position();
    const uint8_t* block = movie.buffer() + at;
    // Only the stub is accepted: any other byte code is refused and never run.
    if (tag.end - at != kStubLength || std::memcmp(block, "\0\0\0\0", 4) != 0) continue;
    handedOver = true;
    // 24 - 20 = 4, so the pointer passed skips the zero bytes and lands on the digest.
    if (m_seams.code) m_seams.code->handOverBlock(&movie, block + kStubLength - kDigestLength, execute);
  }
  for (const AbcTag& tag : tags) {
    if (tag.code != kSymbolClass || abcTagsRun.contains(tag.start)) continue;
    abcTagsRun.insert(tag.start, 1);
    scan.attach({movie.buffer(), static_cast<size_t>(std::max(0, available))}, tag.body, tag.end);
    if (tag.end - tag.body < 2) continue;
    const int32_t count = scan.getWord();
    // The position test ends the loop when the count promises more entries than the tag holds.
    for (int32_t i = 0; i < count && scan.position() + 2 <= tag.end; ++i) {
      const uint16_t id = scan.getWord();
      const char* name = scan.readString();
      if (!name || scan.hasError()) break;
      // Id 0 names no dictionary character; it is still bound, with a null character, and in this
      // format it stands for the main timeline's class.
      CharacterDefinition* character = id ? movie.findCharacter(id) : nullptr;
      handedOver = true;
      if (m_seams.code) m_seams.code->bindClass(&movie, id, character, name);
    }
  }
  // What the blocks and bindings left pending runs; a replayed frame hands nothing over.
  if (handedOver && m_seams.code) m_seams.code->runPending(&movie);
  // Cleared so that the next frame's first byte-code tag can be marked in its turn.
  firstAbcTag = -1;
}

void ScriptThread::enableDebugger2() {
  // Two reserved bytes and the stored password hash; the remote debugger hooks do nothing here.
  if (!need(*this, 2)) return;
  getWord();
  // The text is dropped; the read matters for the error flag it sets when the hash is not
  // terminated inside the tag.
  readTagString(*this);
}

}  // namespace player
