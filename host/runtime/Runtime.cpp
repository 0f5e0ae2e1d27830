// The runtime host: the singleton, start, the root content, the launch's
// requests, the exit and the teardown. See Runtime.h.
#include "host/runtime/Runtime.h"

#include <strings.h>

#include <fstream>
#include <iterator>
#include <new>

#include "app/movie/embedded/EmbeddedMovie.h"
#include "base/Check.h"
#include "gc/collector/GC.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/desktop/ApplicationClasses.h"
#include "host/HeadlessHostPlayer.h"
#include "host/assembly/ZVPlayer.h"
#include "host/runtime/ApplicationIdentity.h"
#include "host/shell/PlatformConfiguration.h"
#include "host/shell/PlatformScreenManager.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AbcEnv.h"

namespace runtime {

namespace {

// The singleton's static storage: the runtime lives here from instance to
// tearDown, and nothing destroys it at the process's end but the teardown.
alignas(Runtime) unsigned char g_storage[sizeof(Runtime)];
// Null before the first instance() and again once tearDown has finished; while the destructor runs
// it still points at the runtime being destroyed.
Runtime* g_instance = nullptr;
// Set at the start of a teardown and cleared only when instance() builds the next runtime.
bool g_destroyed = false;

// The most a root movie file may hold: the player counts a movie's bytes
// in 32 bits.
constexpr std::streamoff kMaxMovieBytes = INT32_MAX;

// Reads the whole file, or returns false when it cannot be opened, sized or read in full, or holds
// more than the limit. An empty file succeeds with no bytes. After a failed read the vector may
// already be resized, so its content counts only on true.
bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0 || size > kMaxMovieBytes) return false;
  file.seekg(0);
  bytes->resize(size_t(size));
  return bool(file.read(reinterpret_cast<char*>(bytes->data()), size));
}

// The application object of the player's core, when the core and the
// object exist.
velmora::ApplicationObject* applicationOf(host::ZVPlayer& player, velmora::PlayerAvmCore** core) {
  *core = player.scripts().existingCore();
  // The cast gives null for an object of another class, so one null test of the result covers a
  // missing core, a missing object and a wrong type.
  return *core ? dynamic_cast<velmora::ApplicationObject*>((*core)->nativeApplication()) : nullptr;
}

// Dispatches the event that make builds through the application object's
// script dispatchEvent, with the code context it was made in current;
// false when a script error escaped (it is reported). True when there is
// no application object to hear it.
bool dispatchToApplication(host::ZVPlayer& player,
                           const std::function<velmora::ScriptObject*(velmora::ApplicationObject&,
                                                                      velmora::PlayerToplevel&)>& make) {
  velmora::PlayerAvmCore* core = nullptr;
  velmora::ApplicationObject* application = applicationOf(player, &core);
  if (!application) return true;
  auto* top = static_cast<velmora::PlayerToplevel*>(application->toplevel());
  velmora::PlayerCodeContext* defining = application->creationCodeContext();
  // Stays current until the method returns, so it covers building the event, running the listeners
  // and reporting an error. An application object without a creation context falls back to that of
  // its top level.
  velmora::CodeContextScope current(
      core, defining ? defining : static_cast<velmora::PlayerCodeContext*>(top->abcEnv()->codeContext));
  bool completed = false;
  // The event is built inside the protected entry too, so an error thrown by its constructor is
  // reported like one thrown from dispatchEvent. The flag is set last and stays false if either of
  // them throws.
  velmora::runProtectedEntry(
      core,
      [&] {
        velmora::ScriptObject* event = make(*application, *top);
        top->callMethodWithSignature(application->asAtom(), "dispatchEvent", event);
        completed = true;
      },
      [&](velmora::Exception* exception) {
        velmora::reportUncaughtScriptError(core, exception, application->creationSecurityContext(), top);
      });
  return completed;
}

}  // namespace

// Construction hands the object to the runtime, creating the runtime if there is none. The
// teardown deletes it, so it must be made with new.
Deleteable::Deleteable() { Runtime::instance().registerDeleteable(this); }

// Builds the runtime in the static storage on first use, and builds a fresh one there when called
// after a teardown. Code that must not bring a runtime to life uses existing() instead.
Runtime& Runtime::instance() {
  if (!g_instance) {
    g_instance = new (g_storage) Runtime();
    g_destroyed = false;
  }
  return *g_instance;
}

Runtime* Runtime::existing() { return g_instance; }

bool Runtime::destroyed() { return g_destroyed; }

// Does nothing without a runtime, so a second call is harmless. The flag goes up before the
// destructor runs, so objects destroyed by it already see destroyed() as true. The destructor is
// called by hand because the runtime was placed in static storage, which delete must not free.
void Runtime::tearDown() {
  if (!g_instance) return;
  g_destroyed = true;
  Runtime* runtime = g_instance;
  runtime->~Runtime();
  g_instance = nullptr;
}

Runtime::Runtime() = default;

Runtime::~Runtime() {
  // The deleteables go in the order they came, then the movie player with
  // the platform player, the globals and the heap.
  std::vector<Deleteable*> deleteables = std::move(m_deleteables);
  // The loop walks a local list, so a destructor that touches the runtime's own list cannot
  // disturb it.
  for (Deleteable* object : deleteables) delete object;
  // Reset here rather than left to member destruction: the player was given a pointer to the
  // callout and hooks that capture the runtime, and these members still exist at this point.
  m_moviePlayer.reset();
}

// May run once per runtime, since an existing movie player fails the check. It makes the player,
// then connects the callout and the window hooks, and last passes on whatever setApplication has
// already recorded.
void Runtime::start(std::string applicationDirectory, std::string contentPath, bool debuggerMode,
                    const MoviePlayerOptions& options) {
  PLUMO_CHECK(!m_moviePlayer);
  m_debuggerMode = debuggerMode;
  m_maxMovieVersion = kStartMaxMovieVersion;
  m_records.applicationDirectory = std::move(applicationDirectory);
  m_contentPath = std::move(contentPath);
  m_moviePlayer = std::make_unique<MacSWFPlayer>(debuggerMode, options, m_exitHandler);
  host::HeadlessHostPlayer& player = hostPlayer();
  player.setRuntimeCallout(&m_callout);
  shell::ZVWindowPlatform& windows = player.windows();
  windows.setExitRoutine([this](int32_t code) { exitApplication(code); });
  // The replacement hook is looked up at each close, so one set after start still takes effect. It
  // runs instead of onWindowClosed, not in addition to it.
  windows.registry().closedHook = [this] {
    if (m_windowClosedHook) m_windowClosedHook();
    else onWindowClosed();
  };
  giveApplicationFiles();
}

// Called from both start and setApplication, so the two may come in either order: without a player
// it returns, and start calls it again. A missing storage folder or name is passed as an empty
// string.
void Runtime::giveApplicationFiles() {
  if (!m_moviePlayer) return;
  host::ApplicationFiles files;
  files.container = m_container;
  files.applicationFolder = m_records.applicationDirectory;
  files.storageFolder = m_records.storageDirectory.value_or(std::string());
  if (m_records.applicationId)
    files.storageName =
        storageFolderName(*m_records.applicationId, m_records.publisherId.value_or("")).value_or("");
  files.embeddedMovie = appmovie::embeddedMovie();
  hostPlayer().setApplicationFiles(files);
  hostPlayer().setAccelerometerMutedByUser(m_accelerometerMutedByUser);
}

void Runtime::setApplication(const shell::ZVAppDescriptor& descriptor,
                             std::optional<services::FileContainer> container) {
  const std::string& id = descriptor.appID();
  // Ids from a user-edited file: one the checks refuse is not recorded.
  m_records.applicationId.reset();
  // With a refused id the record stays empty, and giveApplicationFiles then sets no storage name.
  if (namesOneFolder(id)) m_records.applicationId = id;
  // Recorded as an empty string rather than left unset, because the storage path below
  // dereferences it; the folder is then named by the id alone.
  m_records.publisherId = std::string();
  m_records.version = descriptor.version();
  m_records.descriptor = descriptor.xmlDocument();
  m_namespaceURI = descriptor.namespaceURI();
  // Kept with the namespace for the shorter loadRootContent, which applies both to application
  // URLs.
  m_launchMaxVersion = descriptor.maxSWFMajorVersion();
  // The user's defaults of the application's bundle.
  m_accelerometerMutedByUser =
      shell::ZVPlayerConfiguration::isAccelerometerMuted(shell::ZVUserDefaults::forBundle(id));
  m_files.reset();
  m_container = container;
  if (container) {
    m_files = std::make_unique<services::ZVFileManager>(*container);
    // The container only fills a gap: a directory already recorded is kept.
    if (m_records.applicationDirectory.empty())
      m_records.applicationDirectory = container->applicationDirectory;
  }
  // The callout holds a plain pointer to the manager, so it must be set again whenever the manager
  // is replaced; without a container it gets null.
  m_callout.setFileManager(m_files.get());
  std::optional<std::string> base;
  player::PlumoFileString support;
  // Without a container, or when its support folder cannot be had, the base stays empty and no
  // storage directory is recorded.
  if (m_files && m_files->applicationSupportFolder(support) && support.utf8()) base = support.utf8();
  m_records.storageDirectory = storageDirectoryPath(base, id, *m_records.publisherId);
  giveApplicationFiles();
}

// Settings go to the player before the load so that they apply to this movie. An absent limit or
// namespace, or an empty URL, leaves the player's current value alone.
bool Runtime::loadRootContent(std::span<const uint8_t> bytes, const std::string& url,
                              std::optional<int32_t> maxVersion,
                              const std::optional<std::string>& namespaceURI, std::string* error) {
  host::HeadlessHostPlayer& player = hostPlayer();
  if (maxVersion) {
    m_maxMovieVersion = *maxVersion;
    player.setMaxRootVersion(*maxVersion);
  }
  if (!url.empty()) player.setMovieUrl(url);
  if (namespaceURI) player.setApplicationNamespace(*namespaceURI);
  // The embedded movie lies in the program's read-only data for the whole
  // run: the movie reads it there rather than holding a copy.
  const std::span<const uint8_t> embedded = appmovie::embeddedMovie();
  // Compares address and size, not content. Bytes read from a file, such as the local buffer in
  // loadRootMovie, give false, because they are freed once the load returns.
  player.setContentResident(bytes.data() == embedded.data() && bytes.size() == embedded.size());
  return player.load(bytes, error);
}

// For callers that know the player exists: it fails a check rather than returning null. The cast
// relies on start, which makes the movie player as a MacSWFPlayer.
host::HeadlessHostPlayer& Runtime::hostPlayer() {
  PLUMO_CHECK(m_moviePlayer);
  host::HeadlessHostPlayer* player = static_cast<MacSWFPlayer&>(*m_moviePlayer).hostPlayer();
  PLUMO_CHECK(player);
  return *player;
}

bool Runtime::loadRootContent(std::span<const uint8_t> bytes, const std::string& url, std::string* error) {
  // Only an application URL takes the version limit and namespace recorded by setApplication; for
  // other URLs the player's settings stay as they are.
  if (matchesAppUrlPattern(url))
    return loadRootContent(bytes, url, m_launchMaxVersion, m_namespaceURI, error);
  return loadRootContent(bytes, url, std::nullopt, std::nullopt, error);
}

std::optional<int32_t> Runtime::applicationExitCode() const { return m_exitCode; }

// Returns nothing: a failure is left as text in m_loadError, which is cleared first so that an
// earlier load's error does not linger. The limit and namespace come from the caller, not from the
// descriptor's records.
void Runtime::loadRootMovie(const std::string& url, int32_t maxVersion, const std::string& namespaceURI) {
  m_loadError.clear();
  std::vector<uint8_t> file;
  std::span<const uint8_t> bytes = appmovie::embeddedMovie();
  if (strcasecmp(url.c_str(), plumohost::kEmbeddedMovieUrl) != 0) {
    const std::optional<std::string> fileUrl = m_callout.appUrlToFileUrl(url);
    player::PlumoFileString path;
    // The order matters: the URL must have been mapped and a file manager must exist before either
    // is dereferenced.
    if (!fileUrl || !m_files || !m_files->pathOfFileUrl(fileUrl->c_str(), path) || !path.utf8() ||
        !readFile(path.utf8(), &file)) {
      m_loadError = "cannot read " + url;
      return;
    }
    // The span only views the vector, which is therefore declared outside this block and lives
    // until the load is done.
    bytes = file;
  }
  std::string error;
  if (!loadRootContent(bytes, url, maxVersion, namespaceURI, &error)) m_loadError = url + error;
}

// Runs the function only when there is a core player, and tells by its result whether it ran. The
// dispatch methods ignore that result and rely on the starting value of their own flag.
bool Runtime::usePlayer(const std::function<void(CorePlayer&)>& fn) {
  if (!m_moviePlayer || !m_moviePlayer->getPlayer()) return false;
  hostPlayer().usePlayer(fn);
  return true;
}

bool Runtime::dispatchStatusEvent(const std::string& type, bool bubbles, bool cancelable,
                                  const std::string& code, const std::string& level) {
  // Starts as true, so with no player to hear the event the dispatch counts as completed; only an
  // escaped script error makes it false.
  bool completed = true;
  usePlayer([&](CorePlayer&) {
    completed = dispatchToApplication(
        *hostPlayer().hostPlayer(), [&](velmora::ApplicationObject&, velmora::PlayerToplevel& top) {
          velmora::AvmCore* core = top.core();
          // The signature's letters match the arguments after the class in order: a string, two
          // booleans, two strings. The two must be changed together.
          return static_cast<velmora::ScriptObject*>(top.constructWithSignature<"SbbSS">(
              top.getClassById(velmora::abc::player::cls::StatusEvent),
              core->newStringFromUtf8Z(type.c_str()), bubbles, cancelable,
              core->newStringFromUtf8Z(code.c_str()), core->newStringFromUtf8Z(level.c_str())));
        });
  });
  return completed;
}

bool Runtime::dispatchInvokeEvent(const std::string& currentDirectory,
                                  const std::vector<std::string>& arguments, const std::string& reason) {
  bool completed = true;
  usePlayer([&](CorePlayer&) {
    completed = dispatchToApplication(
        *hostPlayer().hostPlayer(), [&](velmora::ApplicationObject&, velmora::PlayerToplevel& top) {
          velmora::AvmCore* core = top.core();
          velmora::ArrayObject* list = top.arrayClass()->newArray(uint32_t(arguments.size()));
          for (const std::string& argument : arguments) {
            const velmora::Atom value = core->newStringFromUtf8Z(argument.c_str())->asAtom();
            list->push(&value, 1);
          }
          return createInvokeEvent(top, "invoke", false, false, newFile(top, currentDirectory), list, reason);
        });
  });
  return completed;
}

velmora::ScriptObject* Runtime::newFile(velmora::PlayerToplevel& top, const std::string& path) {
  return top.constructWithSignature(top.getClassById(velmora::abc::player::cls::File),
                                    top.core()->newStringFromUtf8Z(path.c_str()));
}

// The array is cast to a plain script object to match the second object letter of the signature.
velmora::ScriptObject* Runtime::createInvokeEvent(velmora::PlayerToplevel& top, const std::string& type,
                                                  bool bubbles, bool cancelable,
                                                  velmora::ScriptObject* currentDirectory,
                                                  velmora::ArrayObject* arguments,
                                                  const std::string& reason) {
  velmora::AvmCore* core = top.core();
  return top.constructWithSignature<"SbbooS">(
      top.getClassById(velmora::abc::player::cls::InvokeEvent), core->newStringFromUtf8Z(type.c_str()),
      bubbles, cancelable, currentDirectory, static_cast<velmora::ScriptObject*>(arguments),
      core->newStringFromUtf8Z(reason.c_str()));
}

std::vector<coreplayer::Window*> Runtime::applicationWindows() {
  std::vector<coreplayer::Window*> windows;
  // Tested here because hostPlayer() would fail its check; before start the list is simply empty.
  if (!m_moviePlayer || !static_cast<MacSWFPlayer&>(*m_moviePlayer).hostPlayer()) return windows;
  for (shell::ZVWindow* window : hostPlayer().windows().registry().windows()) windows.push_back(window);
  return windows;
}

bool Runtime::dispatchExiting() { return dispatchExitingEvent(true); }

// Only marks a collection as pending and does not collect here, so it can be called while a window
// is still closing.
void Runtime::requestCollection() {
  CorePlayer* player = m_moviePlayer ? m_moviePlayer->getPlayer() : nullptr;
  if (gc::GC* collector = player ? player->collector() : nullptr) collector->setCollectionPending(true);
}

void Runtime::closeForSystemExit() {
  // Turned off before the closes, so that the last one does not start the automatic exit; the
  // event is sent once, after the loop.
  m_autoExit = false;
  for (coreplayer::Window* window : applicationWindows()) {
    if (window && !window->isClosed()) window->close();
  }
  // This exit cannot be refused, so the event is not cancelable and the answer is ignored.
  dispatchExitingEvent(false);
}

// Returns true only when a listener cancelled the event. Without a player or an application object
// the answer is false, and the exit goes on.
bool Runtime::dispatchExitingEvent(bool cancelable) {
  bool cancelled = false;
  usePlayer([&](CorePlayer&) {
    velmora::PlayerAvmCore* core = nullptr;
    velmora::ApplicationObject* application = applicationOf(*hostPlayer().hostPlayer(), &core);
    if (!application) return;
    cancelled = application->dispatchSimpleEvent(velmora::abc::player::cls::Event,
                                                 core->internLatin1("exiting"), false, cancelable);
  });
  return cancelled;
}

}  // namespace runtime
