// ScriptPlayer: one load that the player receives bytes for - the root
// movie, a movie in a level or a loader, a variables load, a policy file, a
// stream file or a debug-information file. It is the movie's main timeline
// and adds the byte intake (header checks, inflation of compressed movies,
// the FileAttributes stage, header parse, frame counting, the debugger-tag
// search), the character dictionary, the export and import tables and the
// shared handle. The loader kinds (MovieLoaders.h) override what happens to
// the bytes.
//
// Invariants: the declared length is untrusted - the buffer grows with the
// data and never past the declared length plus one byte, and lengths of 2^31
// or more are refused; the reader is attached over the received bytes only,
// so nothing reads beyond them; a non-zero `loadState` ends the movie route
// for good. Records that point into the bytes (byte users) get their own
// copy before the bytes go.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/url/UrlResolution.h"
#include "player/movie/ScriptThread.h"
#include "player/util/HashTable.h"

struct z_stream_s;

namespace player {

struct CharacterDefinition;
class DisplayPart;
class ScriptPlayer;
struct SharedJpegState;
class SecurityContext;
class ScriptSoundObject;

// The ring buffer of a streaming sound load's MP3 bytes: writes and reads
// wrap at the end; a read copies up to the bytes held and advances the read
// position when asked.
struct Mp3Ring {
  static constexpr int32_t kCapacity = 10000;
  uint8_t bytes[kCapacity];
  int32_t writePosition = 0;
  int32_t readPosition = 0;
  int32_t size = 0;

  // Bytes taken (up to the free room).
  int32_t write(const uint8_t* from, int32_t length);
  // Bytes copied (up to the bytes held).
  int32_t read(uint8_t* to, int32_t length, bool advance);
  void skip(int32_t length);
};

// The shared handle of a movie: holders learn through a null movie that it is gone.
struct ScriptPlayerHandle {
  ScriptPlayer* movie;
  int32_t refs;
  void addRef() { ++refs; }
  void release();  // frees the handle at 0
};

// Something that keeps layout fonts of the movie's DefineFont4 characters
// beyond the call that found them (a text block, its lines): told once,
// before the dictionary's characters are freed, that the movie's fonts go,
// so that it drops every pointer to them. A user leaves the movie itself
// when it goes first.
class MovieFontUser {
 public:
  virtual void movieFontsReleased(ScriptPlayer* movie) = 0;

 protected:
  ~MovieFontUser() = default;
};

// A record that points into a movie's bytes and is detached (given its own
// copy) when the bytes go while it still holds them.
// How many hold a movie's bytes (the movie among them); the last one frees them.
struct MovieByteShare {
  int32_t count;
  uint8_t* bytes;
};

struct MovieByteUser {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  ScriptPlayer* movie = nullptr;
  MovieByteShare* share = nullptr;
  std::unique_ptr<uint8_t[]> ownCopy;  // once detached: length + 1 bytes, NUL-terminated
};

// What the small handlers note of a character beside its record: button
// sound and colour-transform data, text settings.
struct CharacterTagData {
  struct Span {
    const uint8_t* data = nullptr;
    int32_t length = 0;
  };
  Span buttonSound, buttonCxform, textSettings;
};

// Content kinds that the content handler recognised.
enum ContentKind : int32_t {
  kContentNone = 0,
  kContentMovie = 1,
  kContentJpeg = 2,
  kContentEventSound = 4,
  kContentStreamSound = 8,
  kContentPng = 16,
  kContentGif = 32,
};

// Request flags that the movie reads.
enum RequestFlag : uint32_t {
  kRequestRoot = 0x8,
  kRequestStreamSound = 0x800,
  kRequestEventSound = 0x1000,
  kRequestDebugInfo = 0x400,
};

// Load states.
enum LoadState : int16_t {
  kLoadOk = 0,
  kLoadRefused = -1,
  kLoadNoMemory = -2,
  kLoadInflateFailed = -4,
  kLoadStopped = -5,
};

inline constexpr int32_t kAllFramesLoaded = 16000;
// Bits of the FileAttributes flags word: a local movie that uses the
// network, and a movie that runs ActionScript 3.
inline constexpr uint32_t kUseNetworkAttribute = 0x01;
inline constexpr uint32_t kActionScript3Attribute = 0x08;

// Content sniffers: false below their minimum lengths.
bool isMovieSignature(const uint8_t* bytes, int32_t length);  // FWS or CWS, any case
// The size of a movie's whole header (signature, version, length, frame
// rectangle, rate and count) from its ninth byte, which holds the width of
// the rectangle's fields.
inline int32_t movieHeaderSize(uint8_t rectangleByte) {
  return 8 + (5 + 4 * (rectangleByte >> 3) + 7) / 8 + 4;
}
bool isXmlDeclaration(const uint8_t* bytes, int32_t length);  // "<?"
bool isGifSignature(const uint8_t* bytes, int32_t length);    // GIF87a or GIF89a
// The largest stage a movie may ask for, in pixels: each side below
// kStageSideLimit and at most kStagePixelLimit pixels in all, the size rule
// of the canvases the player makes for content of version 10 and later. The
// stage becomes a canvas of its size on the header's word alone, so a host
// refuses a movie whose stage is beyond it (or empty) before making one.
inline constexpr int64_t kStageSideLimit = 8192;
inline constexpr int64_t kStagePixelLimit = 16777215;
bool isStageSizeAllowed(int64_t width, int64_t height);
// The debug-information URL of a movie URL: ".swf" before the query becomes
// ".swd", any other path gets ".swd" before the query.
std::string debugInfoUrl(const char* movieUrl);

class ScriptPlayer : public ScriptThread {
 public:
  explicit ScriptPlayer(const MovieSeams& seams);
  // The player the movie belongs to; the movie, its own main timeline,
  // gets its classic object here.
  void setPlayer(MoviePlayerSeam* player);
  ~ScriptPlayer() override;

  // The loader hooks: content that is not a movie, the end of such content,
  // the announced length, one movie chunk, the end of the stream.
  virtual bool isStreamFileLoader() const { return false; }
  virtual bool isDebugInfoLoader() const { return false; }
  virtual void deliverContent(const uint8_t* bytes, int32_t length);
  virtual void contentDone();
  virtual void setExpectedLength(int32_t length) { expectedLength = length; }
  virtual void pushData(const uint8_t* bytes, int32_t length);
  virtual void streamDone(bool success, int32_t callerVersion);
  // The whole file at once as the first chunk, in bytes that stay unchanged
  // at their address while this movie holds them (the program's own data):
  // an uncompressed movie is read where the bytes lie instead of being
  // copied into the buffer. Anything else is one chunk of pushData.
  void pushResidentData(std::span<const uint8_t> bytes);

  void resetContent();
  ScriptPlayerHandle* getHandle();
  int32_t movieVersion() const;
  bool isRootMovie() const;
  bool hostedByClassicContent() const;
  bool stageSizePixels(int32_t* width, int32_t* height) const;
  void setCompletionDeferred(int32_t mode);
  void resumeDeferred(bool success);
  void checkFirstFrame();
  void scanForDebugTag();
  void requestDebugInfo();
  void parseMovieHeader();

  // Dictionary: chains by id & 0x7f; import placeholders are followed.
  CharacterDefinition* findCharacter(uint16_t id) const;
  // Enters a record made by a define handler (its id and kind set) at the head of its chain.
  void addCharacter(CharacterDefinition* record);
  // A new record under the id at the head of its chain (kind 0, empty
  // bounds), or null when the id is already defined.
  CharacterDefinition* createCharacter(uint16_t id);
  // Takes every record of the id out of its chain; one still in use is kept
  // on the released list under id 65523 unless `force`, the rest are released.
  void freeCharacter(uint16_t id, bool force);
  CharacterDefinition* releasedCharacters() const { return m_dictionary[kReleasedChain]; }
  void setDebugId(const uint8_t* bytes, int32_t count);
  const uint8_t* debugId() const { return m_debugId; }
  CharacterTagData& tagData(uint16_t id) { return m_tagData[id]; }
  const CharacterTagData* findTagData(uint16_t id) const;
  CharacterDefinition* findExportedCharacter(const char* name) const;
  VarHashTable& exportTable() { return m_exportTable; }

  // Imports: the ImportAssets handlers and the resolution once the source is known.
  void importAssets(bool secondForm);
  void resolveImport(ScriptPlayer* source);
  void importCheckDone(ScriptPlayer* source, bool allowed);

  // Byte users: shareBytes enters one (pointing at data inside the bytes of a
  // complete movie, whose buffer no longer moves; false otherwise); releaseBytes takes it off again.
  bool shareBytes(MovieByteUser* user, const uint8_t* data, int32_t length);
  static void releaseBytes(MovieByteUser* user);

  // Font users: entered once however often added; each is told and
  // forgotten when the dictionary is released.
  void addFontUser(MovieFontUser* user);
  void removeFontUser(MovieFontUser* user);

  void appendRawBytes(const uint8_t* bytes, int32_t length);

  // The intake's state.
  uint8_t headerBytes[8] = {};
  int32_t headerByteCount = 0;
  int32_t declaredLength = -1;
  int32_t bytesReceived = 0;
  // Why a compressed movie's inflate failed: zlib's message (its own static
  // text), or null when zlib gave none (more data than the declared length).
  const char* inflateError = nullptr;
  uint8_t ownsBuffer = 1;
  int32_t version = 0;
  uint8_t versionAbove6 = 0;
  uint32_t fileAttributes = 0;
  uint8_t isActionScript3 = 0;
  uint8_t attributesDone = 0;
  uint8_t headerParsed = 0;
  SRECT frameRect{0, 1440, 0, 1440};
  double frameRate = 0;
  double frameInterval = 0;
  int32_t scanPosition = 0;
  int32_t firstTagPosition = 0;
  int32_t debugScanPosition = 0;  // where the debugger-tag search goes on
  int32_t lastLoadedFrame = -1;
  uint8_t seekingDebugTag = 1;
  int32_t debugRequestTime = 0;
  bool hasDataTarget = false;  // a variables load: the classic object, path or level that receives it
  uintptr_t dataTarget = 0;    // the classic object (an atom word) a data load was made for; 0 none
  uint32_t requestFlags = 0;
  int32_t contentKind = kContentNone;
  int32_t expectedLength = 0;
  int32_t securityOption = 0;
  uint8_t fromResource = 0;
  uint8_t loadedFromCache = 0;  // a cached file stood in for the URL the request named
  int32_t streamTargetId = 0;   // the feeding stream's target id in the message queue; 0 none
  int32_t completionDeferred = 0;
  std::vector<uint8_t> heldBytes;
  uint8_t completionPending = 0;
  uint8_t loadEventSent = 0;
  uint8_t done = 0;
  uint8_t opened = 0;
  bool hasLoader = false;  // a script-side loader asked for the movie

  // Text anti-aliasing as the movie's scripts set it: the forced mode (0
  // off, 1 on, 999 default), the quality level (3, 4 or 7) and the movie's
  // CSM tables (the glyph renderer's, made on first use).
  int32_t antiAliasOverride = 999;
  int32_t maxLevel = 4;
  std::unique_ptr<DisplayPart> csmTables;

  // The load's records: the movie's current URL and, further, the URL it
  // was asked by (0) and the base its relative URLs resolve against (1).
  net::UrlResolution url;
  net::UrlResolution urls[3];
  int32_t importSource = -1;
  int32_t importListPosition = 0;
  int32_t importListEnd = 0;
  uint8_t levelLoad = 0;
  uint8_t importResolving = 0;
  ScriptPlayer* nextLevel = nullptr;
  uint8_t refused = 0;
  uint8_t discard = 0, policyFile = 0, loadIntoHandle = 0;
  ScriptPlayerHandle* targetHandle = nullptr;
  std::vector<uint8_t> rawBytes;
  std::unique_ptr<SharedJpegState> jpegState;  // made by the first JPEGTables tag that reads

  // Sound and made content (SoundTags.cpp, ContentConverter.cpp).
  uint8_t soundsDisabled = 0;
  int32_t loadingMovieVersion = 0;  // the version of the movie that asked for the load
  int64_t contentByteCount = 0;
  ScriptSoundObject* classicTarget = nullptr;            // the script sound object of a sound load
  SecurityContext* soundLoadContext = nullptr;           // the security context recorded for a sound load
  double loaderDeblocking = 0.0;                         // the loader's deblocking value
  int64_t outOfDataTime = -1;                            // when the stream last ran out of data; -1 never
  std::unique_ptr<Mp3Ring> mp3Ring;                      // made by the first streaming chunk
  int64_t sampleRemainder = 0;                           // carry of the conversion to 44.1 kHz samples
  double mp3DurationTotal = 0.0, mp3DurationMean = 0.0;  // seconds
  int32_t mp3Frames = 0;
  int64_t mp3ScanFrom = 0;         // where the frame scan of the raw bytes goes on
  uint8_t recognitionGivenUp = 0;  // a sound load found no frame in its bounded scan
  bool isSoundLoad() const { return (requestFlags & (kRequestStreamSound | kRequestEventSound)) != 0; }

  const uint8_t* buffer() const { return m_buffer; }
  size_t bufferAllocated() const { return m_allocated; }
  bool wholeFilePresent() const { return declaredLength > 0 && bytesReceived >= declaredLength; }
  // The bytes the load brought, counted as its expected length counts them:
  // the file's own bytes for content delivered through deliverContent (an
  // image becomes a larger made movie, a compressed movie grows as it
  // inflates), else the movie bytes the intake took.
  int64_t loadedByteCount() const { return contentByteCount > 0 ? contentByteCount : bytesReceived; }
  size_t byteUserCount() const { return m_byteUsers.size(); }
  HashTable& importTable() { return m_importTable; }

  // Fonts by key (style character + 32, then the name): the DefineFont,
  // DefineFont2 and DefineFont3 fonts, or the DefineFont4 fonts. The first
  // font entered under a key stays; the dictionary's release empties both.
  VarHashTable& fontNameTable(bool font4) { return font4 ? m_font4Names : m_fontNames; }

 protected:
  // Grows the buffer to hold at least `needed` bytes (never more than `limit`); false on refusal.
  bool reserveBuffer(int64_t needed, int64_t limit);
  // Appends to a data load's buffer, growing it to the needed size + 2049.
  bool appendToDataBuffer(const uint8_t* bytes, int32_t length);
  // A data load's chunk: appended, or `loadState` -2 when the buffer cannot grow.
  void collectBytes(const uint8_t* bytes, int32_t length);
  // Ends the collected bytes with a zero byte and hands them to the policy-file service.
  void deliverPolicyText(bool success);
  // The end of a data load: the buffer freed, the counters cleared, the load destroyed.
  void endDataLoad();
  void freeBuffer();
  bool isShuttingDownOrQuitting() const;

 private:
  bool movieRoute() const;
  bool checkHeader();
  bool borrowResidentBytes();
  bool takeBody(const uint8_t* bytes, int32_t length);
  bool inflateBody(const uint8_t* bytes, int32_t length);
  bool fileAttributesStage();
  void laterChunkStage();
  void parseQueryString();
  void countFrames();
  void attachReader();
  void dropInflater();
  void releaseDictionary();
  // The dictionary of compiled content whose bytes go: every record leaves
  // its chain, so that new content defines its ids afresh; a record still
  // in use waits on the released list, the rest are released.
  void retireDictionary();
  // The font users are told, once, that the movie's fonts go.
  void tellFontUsers();
  void detachByteUsers();
  void settleDebuggerMode();
  void readImports(ScriptPlayer* source);
  // Something still points at the record: the display list draws it (itself
  // or through another character) or keeps it in a button tracker, a script
  // class is bound to it, or the export table names it.
  bool characterInUse(const CharacterDefinition* record);
  // The made-movie converters (ContentConverter.cpp).
  void examineRawBytes();
  void convertImage();
  void convertEventSound();
  // The chunk goes to the ID3 reader whole and, from `skip` on, into the ring buffer.
  void convertStreamChunk(const uint8_t* bytes, int32_t length, int32_t skip);
  bool refuseAttachment(const uint8_t* bytes, int32_t length);

  uint8_t* m_buffer = nullptr;
  size_t m_allocated = 0;
  // While pushResidentData hands its bytes on: the bytes that may be borrowed.
  std::span<const uint8_t> m_residentBytes;
  // m_buffer is borrowed resident bytes, whole: never written, grown or freed.
  bool m_bufferBorrowed = false;
  z_stream_s* m_inflater = nullptr;
  bool m_inflateEnded = false;
  MovieByteShare* m_shareRecord = nullptr;
  std::vector<MovieByteUser*> m_byteUsers;
  std::vector<MovieFontUser*> m_fontUsers;
  static constexpr int32_t kReleasedChain = 128;
  CharacterDefinition* m_dictionary[129] = {};  // the 129th chain: released characters
  uint8_t m_debugId[16] = {};
  std::unordered_map<uint16_t, CharacterTagData> m_tagData;
  VarHashTable m_exportTable{15, VarHashTable::kOwnsKeys};
  HashTable m_importTable{127};
  VarHashTable m_fontNames{15, VarHashTable::kOwnsKeys};
  VarHashTable m_font4Names{15, VarHashTable::kOwnsKeys};
  ScriptPlayerHandle* m_handle = nullptr;
};

}  // namespace player
