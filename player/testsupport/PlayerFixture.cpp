// The out-of-line members of the player tests' world (player/core/tests/PlayerFixture.h):
// the recording services' overrides, the test player's and the test platform's, compiled
// once here for every test binary that uses them rather than once in each of its batches.
#include "player/core/tests/PlayerFixture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace player::test {

// Stands in for the player's surroundings in tests: queries are answered from plain fields a test
// sets, and calls worth checking are passed to note as short texts, so a test can compare what
// happened and in which order. The opaque movie, handle and timeline pointers point at fakes, with
// asMovie and fake converting between the two views. TestPlayer pushes its platform calls onto
// m_journal directly. PlayerTest::SetUp supplies the root movie that createRootMovie hands out,
// and TearDown destroys a player that is still alive before the base fixture's own tear-down.
int32_t QueueClock::timerMilliseconds() { return now; }

void QueueClock::wakeMainThreadForMessages(NetworkASync*) {}

ScriptPlayer* Services::Movies::createRootMovie(CorePlayer&) { return asMovie(root); }

double Services::Movies::frameInterval(const ScriptPlayer*) { return interval; }

double Services::Movies::frameRate(const ScriptPlayer*) { return rate; }

// Rate and interval are stored just as passed, neither derived from the other, so frameRate and
// frameInterval answer with the caller's own pair. The note carries no numbers; a test reads the
// fields for those.
void Services::Movies::setFrameRate(ScriptPlayer*, double newRate, double intervalMs) {
  rate = newRate;
  interval = intervalMs;
  note("frameRate");
}

// A null movie counts as version 0. url, bytes and levelNumber below read through the pointer
// untested and need a real movie.
int32_t Services::Movies::movieVersion(const ScriptPlayer* movie) { return movie ? fake(movie)->version : 0; }

// Version 7 gives false and 8 gives true; a null movie gives false through its version 0.
bool Services::Movies::isVersion8OrLater(const ScriptPlayer* movie) { return movieVersion(movie) >= 8; }

const char* Services::Movies::url(const ScriptPlayer* movie) { return fake(movie)->url; }

MovieBytes Services::Movies::bytes(const ScriptPlayer* movie) { return fake(movie)->bytes; }

ScriptPlayer* Services::Movies::nextLevel(const ScriptPlayer* movie) {
  return asMovie(fake(movie)->nextLevel);
}

int32_t Services::Movies::levelNumber(const ScriptPlayer* movie) { return fake(movie)->level; }

SecurityContext* Services::Movies::movieScriptContext(const ScriptPlayer* movie) {
  return movie ? fake(movie)->scriptContext : nullptr;
}

bool Services::Movies::asksOwnSecurityDomain(const ScriptPlayer* movie) {
  return movie && fake(movie)->ownSecurityDomain;
}

// The owner pointer is the FakeMovie itself, so a cast is the whole lookup; a pointer to anything
// else would be misread.
ScriptPlayer* Services::Movies::movieOfOwner(const void* owner) {
  return asMovie(static_cast<FakeMovie*>(const_cast<void*>(owner)));
}

// The handle is a member of the fake movie, so nothing is allocated and the handle is valid only
// as long as its movie. A null movie gives a null handle and counts nothing.
ScriptPlayerHandle* Services::Movies::acquireHandle(ScriptPlayer* movie) {
  if (!movie) return nullptr;
  ++fake(movie)->handle.references;
  return reinterpret_cast<ScriptPlayerHandle*>(&fake(movie)->handle);
}

// Goes back through the handle's own movie pointer; the handle must not be null, and its reference
// count stays as it is.
ScriptPlayer* Services::Movies::handleMovie(ScriptPlayerHandle* handle) {
  return asMovie(reinterpret_cast<FakeHandle*>(handle)->movie);
}

// Only the count drops; nothing is freed at zero, so a test can still read it afterwards. Two
// acquires and one release leave it one above where it began.
void Services::Movies::releaseHandle(ScriptPlayerHandle* handle) {
  --reinterpret_cast<FakeHandle*>(handle)->references;
}

// The note comes before the hook, so whatever the hook logs follows the entry of the call that
// caused it.
void Services::Movies::unloadAllLevels(ScriptPlayer*) {
  note("unloadAllLevels");
  if (onUnloadAllLevels) onUnloadAllLevels();
}

// The bytes are logged as text by their length and need no terminator: the url "a.swf" with the
// bytes "abc" gives "preload a.swf abc". Success is the fixed answer.
bool Services::Movies::preloadMovie(CorePlayer&, const char* url, const uint8_t* bytes, size_t length) {
  note(std::string("preload ") + url + " " + std::string(reinterpret_cast<const char*>(bytes), length));
  return true;
}

// Logs the step only; currentFrame of the fake does not advance, so a test that needs another
// frame number sets it.
void Services::Frames::playFrame(const TimelineFrameStep&, ListedScriptThread* timeline) {
  note("doFrame " + fake(timeline)->name);
}

int32_t Services::Movies::currentFrame(ListedScriptThread* timeline) { return fake(timeline)->currentFrame; }

void Services::Movies::recomputeHandlerFlags(ListedScriptThread* timeline) {
  note("handlerFlags " + fake(timeline)->name);
}

bool Services::Movies::loadInitReady(ListedScriptThread* timeline) { return fake(timeline)->loadInitReady; }

void Services::Movies::callLoadInit(ListedScriptThread* timeline) {
  note("onLoadInit " + fake(timeline)->name);
}

// The event mask is logged in decimal, so 0x12 reads "18" in the expected text. The result is the
// timeline's clipEventWork, whatever the mask.
bool Services::Movies::dispatchClipEvent(ListedScriptThread* timeline, uint32_t events) {
  note("clipEvent " + fake(timeline)->name + " " + std::to_string(events));
  return fake(timeline)->clipEventWork;
}

SecurityContext* Services::Movies::scriptObjectContext(ListedScriptThread* timeline) {
  return fake(timeline)->context;
}

// A refusal comes before anything is made, so it leaves neither a movie nor a note.
ScriptPlayer* Services::Movies::newMovie(PlayerRequests&, LoaderKind kind) {
  if (refuseNewMovies) return nullptr;
  // The address of this element is handed out as the movie pointer, so the container must keep its
  // elements in place as it grows.
  FakeMovie& movie = made.emplace_back();
  // The number is the count after the new element was added, over all kinds together: a first
  // movie of kind 2 is "new2#1", and a following one of kind 0 is "new0#2".
  movie.name = "new" + std::to_string(int(kind)) + "#" + std::to_string(made.size());
  note("newMovie " + movie.name);
  return asMovie(&movie);
}

// The fake is not freed here, so its fields can still be checked after the player has let the
// movie go.
void Services::Movies::destroyMovie(ScriptPlayer* movie) { note("destroy " + fake(movie)->name); }

bool Services::Movies::hasContent(const ScriptPlayer* movie) { return fake(movie)->hasContent; }

void Services::Movies::resetContent(ScriptPlayer* movie) { note("resetContent " + fake(movie)->name); }

void Services::Movies::setNextLevel(ScriptPlayer* movie, ScriptPlayer* next) {
  fake(movie)->nextLevel = fake(next);
}

void Services::Movies::setLevelNumber(ScriptPlayer* movie, int32_t level) { fake(movie)->level = level; }

// A null window is accepted and shows as the bare "attach" entry without the trailing " window".
void Services::Movies::attachToWindow(ScriptPlayer* movie, coreplayer::Window* window) {
  note("attach " + fake(movie)->name + (window ? " window" : ""));
}

void Services::Movies::setMovieScriptContext(ScriptPlayer* movie, SecurityContext* context) {
  fake(movie)->scriptContext = context;
}

void Services::Movies::setStreamOrigin(ScriptPlayer* movie, bool loadedFromCache, int32_t streamTargetId) {
  fake(movie)->loadedFromCache = loadedFromCache;
  fake(movie)->streamTargetId = streamTargetId;
}

// Logged and stored, so dataTarget gives back the same atom; the atom is never looked into.
void Services::Movies::setDataTarget(ScriptPlayer* movie, uintptr_t atom) {
  note("dataTarget " + fake(movie)->name + " " + std::to_string(atom));
  fake(movie)->dataTarget = atom;
}

uintptr_t Services::Movies::dataTarget(const ScriptPlayer* movie) { return fake(movie)->dataTarget; }

// The handle is resolved to its movie only to name it in the log. It is not kept and its count
// does not change, so acquiring and releasing stay the caller's business.
void Services::Movies::setOwnerHandle(ScriptPlayer* movie, ScriptPlayerHandle* handle) {
  note("ownerHandle " + fake(movie)->name + " " + (handle ? fake(handleMovie(handle))->name : "none"));
}

void Services::Movies::setLoaderWord(ScriptPlayer* movie, uintptr_t word) {
  note("loaderWord " + fake(movie)->name + " " + std::to_string(word));
}

// Each delivery makes its own entry, so a test sees how the content was split. The length must not
// be negative: the cast to size_t would turn -1 into a huge size.
void Services::Movies::deliverContent(ScriptPlayer* movie, const uint8_t* data, int32_t length) {
  note("content " + fake(movie)->name + " " +
       std::string(reinterpret_cast<const char*>(data), size_t(length)));
}

void Services::Movies::contentDone(ScriptPlayer* movie) { note("contentDone " + fake(movie)->name); }

// The version is logged next to the outcome: a successful end with version 9 reads "streamDone
// new2#1 ok 9".
void Services::Movies::streamDone(ScriptPlayer* movie, bool success, int32_t version) {
  note("streamDone " + fake(movie)->name + (success ? " ok " : " failed ") + std::to_string(version));
}

void Services::Movies::openMovie(ScriptPlayer* movie, ScriptPlayer* requester) {
  note("open " + fake(movie)->name + " " + (requester ? fake(requester)->name : "none"));
}

int32_t Services::Movies::bytesTotal(const ScriptPlayer* movie) { return fake(movie)->bytesTotal; }

int32_t Services::Movies::ownLength(const ScriptPlayer* movie) { return fake(movie)->ownLength; }

// Only logged: the value bytesTotal answers with is changed by setBytesTotal, not by this call.
void Services::Movies::setExpectedLength(ScriptPlayer* movie, int32_t n) {
  note("expected " + fake(movie)->name + " " + std::to_string(n));
}

void Services::Movies::setBytesTotal(ScriptPlayer* movie, int32_t n) {
  fake(movie)->bytesTotal = n;
  note("total " + fake(movie)->name + " " + std::to_string(n));
}

void Services::Movies::setRequestFlags(ScriptPlayer* movie, uint32_t flags) {
  note("flags " + fake(movie)->name + " " + std::to_string(flags));
}

void Services::Movies::setSoundRecordWord(ScriptPlayer* movie, uintptr_t word) {
  note("soundWord " + fake(movie)->name + " " + std::to_string(word));
}

bool Services::Movies::hasResponseHeaders(const ScriptPlayer* movie) {
  return fake(movie)->hasResponseHeaders;
}

// The headers are logged but not kept, and hasResponseHeaders goes on answering from its own
// field. The text must not be null, as it is appended to a string.
void Services::Movies::setResponseHeaders(ScriptPlayer* movie, const char* headers) {
  note("headers " + fake(movie)->name + " " + headers);
}

int32_t Services::Movies::timelineDepth(ScriptThread*) { return 0; }

// Looks the timeline up by address with find, so asking about an unknown one gives null and adds
// no entry to the map.
SObject* Services::Movies::timelineObject(ScriptThread* timeline) {
  const auto found = timelineObjects.find(timeline);
  return found == timelineObjects.end() ? nullptr : found->second;
}

// Hands out the list stored in made, the same one at each call until the field changes. release
// only logs, so the list's lifetime stays with its owner.
DisplayList* Services::Displays::createDisplayList(CorePlayer&) { return made; }

void Services::Displays::release(DisplayList*) { note("releaseDisplayList"); }

coreplayer::View* Services::Displays::view(DisplayList*) { return hasView ? &screen : nullptr; }

StageView* Services::Displays::stageView(DisplayList*) { return stage; }

int32_t Services::Displays::buttonFocusState(DisplayList*) { return focus; }

void Services::Displays::purgeCaches(DisplayList*) { note("purgeCaches"); }

// This query doubles as the record of a screen update: it logs, runs the hook, then answers with a
// count of 1, never 0.
uint32_t Services::Displays::ScreenPlayer::renderSuppressionCount() {
  displays.note("updateScreen");
  if (displays.onUpdateScreen) displays.onUpdateScreen();
  return 1;
}

void Services::Displays::updateStageLayout(DisplayList*, int32_t reason) {
  note("stageLayout " + std::to_string(reason));
}

void Services::Displays::recheckButtonStates(DisplayList*, SPOINT) { note("recheckButtonStates"); }

void Services::Displays::resetRootTransform(DisplayList*) { note("rootTransform"); }

// Logged ahead of the hook, so entries made by the hook come after "removeChildren"; the list
// itself is not touched.
void Services::Displays::removeAllChildren(DisplayList*) {
  note("removeChildren");
  if (onRemoveChildren) onRemoveChildren();
}

void Services::Displays::resetListState(DisplayList*) { note("listState"); }

void Services::Displays::clearListeners(DisplayList*) { note("clearListeners"); }

void Services::Displays::bindStage(DisplayList*, ScriptPlayer*) { note("bindStage"); }

void Services::Displays::invalidateStage(DisplayList*) { note("invalidateStage"); }

void Services::Intervals::release() { note("releaseIntervals"); }

void Services::Intervals::clearAll() { note("clearIntervals"); }

void Services::Intervals::doShortIntervals() { note("shortIntervals"); }

// The hook stands for the work of due intervals and runs once per call, after the note.
void Services::Intervals::doIntervals() {
  note("intervals");
  if (onIntervals) onIntervals();
}

double Services::Intervals::nextWakeup() { return wakeAt; }

bool Services::Intervals::clampsWakeups() { return clamp; }

void Services::Intervals::removeOwner(ScriptPlayer*) { note("removeIntervalsOfMovie"); }

IntervalMgr* Services::Intervals::intervalManager() { return manager; }

IntervalPlayer* Services::Intervals::intervalPlayer() { return managerClock; }

// Shares the flag present with outputOpen, so the two cannot differ in a test.
bool Services::Sound::exists() { return present; }

bool Services::Sound::outputOpen() { return present; }

void Services::Sound::serviceChannels() { note("soundChannels"); }

void Services::Sound::serviceBuffer() { note("soundBuffer"); }

StreamSoundState Services::Sound::streamState(ListedScriptThread* timeline) { return fake(timeline)->sound; }

StreamPosition Services::Sound::streamPosition(ListedScriptThread* timeline) {
  return fake(timeline)->position;
}

void Services::Sound::passFinishedChannels(PlayerSoundLists&) { note("soundComplete"); }

void Services::Sound::resumeChannels() { note("resumeChannels"); }

void Services::Sound::stopPlayerSounds() { note("stopSounds"); }

void Services::Sound::stopMovieSounds(ScriptPlayer*) { note("stopSoundsOfMovie"); }

void Services::Media::serviceTransports() { note("transports"); }

bool Services::Media::hasConnections() { return present; }

bool Services::Media::serviceConnections() {
  note("connections");
  return redraw;
}

void Services::Media::serviceLocalConnections() { note("localConnections"); }

void Services::Media::serviceFileReferences() { note("fileReferences"); }

void Services::Media::serviceCallQueues() { note("callQueues"); }

void Services::Media::closeAll() { note("closeConnections"); }

void Services::Media::closeNetConnections() { note("closeNetConnections"); }

void Services::Media::destroyLocalConnections() { note("destroyLocalConnections"); }

void Services::Media::resetConnectionIo() { note("resetConnectionIo"); }

// Delivery always reports success. The data is logged by its length, which must not be negative,
// after the target in decimal.
bool Services::Media::deliverCallData(uintptr_t target, const uint8_t* data, int32_t length) {
  note("callData " + std::to_string(target) + " " +
       std::string(reinterpret_cast<const char*>(data), size_t(length)));
  return true;
}

// The stream is left unread; only the target is logged, and the answer is always true.
bool Services::Media::receiveCallResponse(uintptr_t target, URLStream&) {
  note("callResponse " + std::to_string(target));
  return true;
}

void Services::Media::closeMovieConnections(ScriptPlayer*) { note("closeConnectionsOfMovie"); }

void Services::Media::reportCallFailed(uintptr_t target, const char* description) {
  note("callFailed " + std::to_string(target) + " " + description);
}

void Services::Media::reportCallProhibited(uintptr_t target, const char* requester, const char* url) {
  note("callProhibited " + std::to_string(target) + " " + requester + " " + url);
}

// Answers with the same flag as hasConnections, so a test without connections also sees the status
// go undelivered.
bool Services::Media::reportConnectionStatus(uintptr_t target, const char* level, const char* code) {
  note("connectionStatus " + std::to_string(target) + " " + level + " " + code);
  return present;
}

bool Services::Network::hasSockets() { return present; }

void Services::Network::serviceSockets() { note("sockets"); }

void Services::Network::startPendingStreams() { note("urlStreams"); }

// The note tells the two modes apart and is made even if nothing is drained.
void Services::Network::processPendingUrlRequests(CorePlayer& player, bool discard) {
  note(discard ? "discardUrlRequests" : "urlRequests");
  // The qualified name runs PlayerNetwork's own drain; a plain call would come back to this
  // override and recurse without end.
  if (drainsQueue) PlayerNetwork::processPendingUrlRequests(player, discard);
}

void Services::Network::servicePolicyFiles() { note("policyFiles"); }

bool Services::Script::exists() { return present; }

bool Services::Script::hasSampler() { return present; }

void Services::Script::enterSampleFrame(const char* label) { note(std::string("enter ") + label); }

void Services::Script::leaveSampleFrame() { note("leave"); }

void Services::Script::dispatchEnterFrame(DisplayList*) { note("enterFrame"); }

void Services::Script::executeQueuedScripts() { note("queuedScripts"); }

// The node is recorded whether or not a core is set; with one, the call is also passed on so that
// the core can drop its own references.
void Services::Script::forgetNode(SObject* node) {
  forgotten.push_back(node);
  if (core) core->forgetNode(node);
}

// Passed on to the core only when one is set; without it the call leaves just its log entry.
void Services::Script::serviceBackgroundJobs() {
  note("backgroundJobs");
  if (core) core->serviceBackgroundJobs();
}

// The version is ignored, and interned records every request, repeats included. Each char becomes
// one char16_t with no UTF-8 decoding, so names are expected to be ASCII.
NameAtom Services::Classic::makeNameAtomForVersion(const char* text, int32_t) {
  interned.push_back(text);
  return wideName(std::u16string(text, text + std::strlen(text)));
}

// An atom is the index into texts times 8: atom 16 finds entry 2, and the division drops the low
// three bits. An index with no entry throws from at.
const char16_t* Services::Classic::nameText(NameAtom name) { return texts.at(name / 8).c_str(); }

// Sets the low two bits of the movie's address as a tag. atomMovie clears three bits, so the movie
// must be aligned to 8 bytes for the round trip: 0x1000 becomes 0x1003 and then 0x1000 again.
uintptr_t Services::Classic::movieTimelineValue(ScriptPlayer* movie) {
  return reinterpret_cast<uintptr_t>(movie) | 3;
}

// Recorded among the interned names rather than through note, which shows where it falls in the
// order of name requests.
void Services::Classic::makeDefaultObject() { interned.push_back("<default object>"); }

int32_t Services::Classic::actionContextVersion(ActionContext*) { return contextVersion; }

void Services::Classic::beforeSweep() { note("sweepNames"); }

void Services::Classic::moveDeferredActions() { note("deferredActions"); }

void Services::Classic::runDeferredCalls() { note("deferredCalls"); }

void Services::Classic::flushSharedObjects() { note("sharedObjects"); }

void Services::Classic::deleteSharedObjects() { note("deleteSharedObjects"); }

void Services::Classic::flushBoundTextFields() { note("boundTextFields"); }

// Uses the same atom-to-index rule as nameText and narrows each char16_t to a char for the log. A
// name "x" with the text "5" ends the entry in "x=5".
void Services::Classic::setMovieVariable(ScriptPlayer* movie, NameAtom name, const char* text) {
  note("variable " + fake(movie)->name + " " +
       std::string(texts.at(name / 8).begin(), texts.at(name / 8).end()) + "=" + text);
}

// Masks off the low three tag bits, the reverse of movieTimelineValue; the tag itself is not
// checked.
ScriptPlayer* Services::Classic::atomMovie(uintptr_t atom) {
  return reinterpret_cast<ScriptPlayer*>(atom & ~uintptr_t(7));
}

void Services::Settings::frameCheck() { note("settings"); }

bool Services::Profiler::frameProfilingOn() { return on; }

// Only the kind is logged; the 64-bit value is dropped, so a test cannot compare it.
void Services::Profiler::writeRecord(int32_t kind, uint64_t) { note("record " + std::to_string(kind)); }

void Services::Profiler::debuggerHook() { note("debuggerHook"); }

void Services::Render::countBitmapCacheFrame() { note("bitmapCacheFrame"); }

void Services::Render::purgeBitmapCache() { note("purgeBitmapCache"); }

void Services::Render::purgeGlyphCaches(int32_t, int32_t cutoff) { note("glyphs " + std::to_string(cutoff)); }

// Ends the clock's thread while the base class is still whole, since this body runs before the
// base destructors. The count is reached through a pointer, so it can be read after the player is
// gone.
TestPlayer::~TestPlayer() {
  clock().endThread();
  ++*m_destroyed;
}

// A null argument logs the command alone, while an empty one leaves a trailing space: "quit"
// against "quit ".
void TestPlayer::handleFSCommand(const char* command, const char* argument) {
  m_journal.push_back(std::string(command) + (argument ? std::string(" ") + argument : ""));
}

void TestPlayer::requestTick() {}

// Reports a started timer though none runs; with requestTick empty too, neither call brings a tick
// by itself.
bool TestPlayer::startPlatformTimer(int32_t, int32_t) { return true; }

void TestPlayer::stopPlatformTimer() {}

// A null url or target is logged as empty, but the space between them stays: "a.html" with no
// target gives "navigate a.html " with a space at the end.
void TestPlayer::navigateToUrl(const URLRequest& request) {
  m_journal.push_back(std::string("navigate ") + (request.url ? request.url : "") + " " +
                      (request.target ? request.target : "") + (request.privileged ? " privileged" : ""));
}

void TestPlayer::setPlatformCursor(int32_t cursor) { platformCursors.push_back(cursor); }

int32_t TestPlayer::inputModeFlags(int32_t) { return inputKinds; }

void TestPlayer::setContentSize(int32_t, int32_t) {}

// Writes null to the caller's pointer, so it is never left unset, and counts the query; the
// pointer to it must be valid.
int32_t TestPlayer::queryColorProfile(void** profile) {
  ++profileQueries;
  *profile = nullptr;
  return 1;
}

// The factory gets this player; when none is set, the player has no file reference manager.
player::FileReferenceService* TestPlayer::makeFileReferenceManager() {
  return fileReferenceManagers ? fileReferenceManagers(*this) : nullptr;
}

// Returns promptAnswer at once instead of waiting for a user, so the answer must be set before the
// call. The flag is logged as a final 1 or 0.
int32_t TestPlayer::showSecurityPrompt(const char* text, const char* detail, bool flag) {
  m_journal.push_back(std::string("prompt ") + text + " " + detail + (flag ? " 1" : " 0"));
  return promptAnswer;
}

int32_t TestPlayer::showSettingsInterface(coreplayer::View*) {
  m_journal.push_back("settings interface");
  return 0;
}

void TestPlatform::platformSetUp(ZVGlobals& globals) { globals.platformReady = true; }

void TestPlatform::platformTearDown(ZVGlobals&) {}

CoreFileManager* TestPlatform::createTemporaryFileManager() { return nullptr; }

// The source chosen here must match the one in destroyFileManager: a manager from files goes back
// to files, and a MemoryFileManager is deleted. So files must not be set or cleared while a
// manager is alive.
CoreFileManager* TestPlatform::createFileManager() {
  return files ? files->createFileManager() : new MemoryFileManager;
}

void TestPlatform::destroyFileManager(CoreFileManager* manager) {
  if (files) files->destroyFileManager(manager);
  else delete manager;
}

CorePlayer* TestPlatform::constructPlayer(ZVGlobals&, gc::GC*, bool) { return nullptr; }

// The renderer comes from the test's factory, which gets only the movie version; without a factory
// the result is null.
marigel::Marigel* TestPlatform::makeMarigel(ZVGlobals&, int32_t movieVersion) {
  return makeGlyphRenderer ? makeGlyphRenderer(movieVersion) : nullptr;
}

void PlayerTest::SetUp() {
  GCTest::SetUp();
  // Needed before a player is created, because createRootMovie hands out whatever root points at.
  movies.root = &root;
}

void PlayerTest::TearDown() {
  // The contexts go first, while the player and the heap still exist.
  contexts.reset();
  // A test may have destroyed its player already; the destroyed count keeps it from being
  // destroyed twice. The call runs through inHeap, so it must come before the base tear-down.
  if (player && destroyed == 0) inHeap([&] { player->platform().destroyPlayer(*player); });
  GCTest::TearDown();
}

}  // namespace player::test
