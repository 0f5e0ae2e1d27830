// ClassicRequestSide: the classic request side of the assembled player.
// No classic byte code runs here; this side serves what the player's
// request queue and stream host ask of classic objects: clips by target
// text ("box", "_level0/box", "_root.box") with the running code's access
// check, their security contexts, the variables a load brings (decoded
// onto the clip's classic object), and the "onData", "onLoadError" and
// "asfunction:" calls of classic objects. It holds the player's classic
// names (the one table, which the text classes share), the classic calls,
// the target paths over the player's display objects and the request
// targets, which it hands to the player. The request targets are also the
// player's classic side for the bridge objects (ClassicPeerCalls over the
// calls, with the classic natives behind ASnative); the natives' own host
// runs the TextRenderer native on the text layer's renderer and gives the
// NetConnection natives the player's connections, with the classic AMF0
// host over classic global objects of its own and the remoting poster
// over the player's request queue, and the SharedObject natives the
// player's shared objects (HostSharedObjects.h) over that AMF0 host. The
// calls, natives and paths share one lookup and global seam (ClassSeams):
// class paths such as "plumo.geom.Rectangle" resolve along a timeline's
// scopes to the global object, which defines the natives' geometry and
// bitmap-data classes (classic/natives/ClassicGeometryClasses.h), and a
// classic draw of a display object asks HostClassicDrawAccess.
//
// Invariant: made inside the heap entry once the player exists; detached
// before the player's teardown (which then drops what needs classic
// objects); its request side released inside the heap entry after the
// player is destroyed, and the rest, the names, let go only after the
// collector is destroyed: the classic objects left then are finalized by
// the collector's destruction, and their destructors and release callbacks
// call the names they were made with (the collector detaches the names'
// roots and sweep listener as it goes). Display objects carry the host's own name atoms; the paths see
// them as classic names of the same text, and a stored handler finds its
// clip event among the player's handler names by that text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "binding/assembly/PlayerTextFields.h"

class CorePlayer;
namespace classic {
class ClassicAmfHost;
class ClassicCalls;
struct ClassicFrameParts;
class ClassicIntervals;
class ClassicNativeHost;
class ClassicNatives;
class ClassicPlayerNames;
class ClassicRequestTargets;
class ClassicXMLSockets;
class StageWindow;
class TargetPaths;
}  // namespace classic

namespace media {
class CoreSoundMix;
class SoundMixPlayer;
}  // namespace media

namespace net {
class LocalConnectionSegments;
class SocketHost;
}  // namespace net

namespace platform {
class FileManagerFactory;
}

namespace player {
class SecurityContext;
}

namespace velmora {
class PlayerNetConnections;
class RequestQueuePoster;
}  // namespace velmora

namespace host {

class HostClassicLoads;
class HostClassicSounds;
class HostLocalConnections;
class HostSharedObjects;
class HostSound;
class HostFieldDevices;
class TextEditController;

class ClassicRequestSide final : public velmora::FieldVariables {
 public:
  // The text of one of the host's name atoms (null: unnamed).
  using NameTextOf = std::function<const std::string*(uintptr_t atom)>;

  // The media connections (null: none) get the side's remoting poster
  // until the side is detached; the classic XML sockets run on the
  // player's socket host (null: none, and their connects fail); the
  // local connections meet in the process's areas (null: none, and the
  // LocalConnection natives answer false).
  ClassicRequestSide(CorePlayer& player, NameTextOf nameText, velmora::PlayerNetConnections* media = nullptr,
                     net::SocketHost* sockets = nullptr, net::LocalConnectionSegments* localAreas = nullptr);
  ~ClassicRequestSide();
  ClassicRequestSide(const ClassicRequestSide&) = delete;
  ClassicRequestSide& operator=(const ClassicRequestSide&) = delete;

  classic::ClassicPlayerNames& names() { return *m_names; }
  classic::TargetPaths& paths() { return *m_paths; }
  // The classic intervals, the player's interval service's (through
  // ClassicIntervalService), which the interval natives make.
  classic::ClassicIntervals& intervals() { return *m_intervals; }
  // The host's fields, which the classic text natives measure with and
  // whose device fonts the TextField's font list reads (null: none); they
  // outlive the side.
  void setTextFields(velmora::PlayerTextFields* fields, HostFieldDevices* devices);
  // The native text editor whose input method the classic input-method
  // natives reach (null: none); it outlives its setting.
  void setTextEditor(TextEditController* editor);
  // The parts the player's frame passes reach (PlayerClassicSide): the
  // paths, the calls, the XML sockets, the request targets and the names.
  classic::ClassicFrameParts frameParts() const;
  // What the streams of classic code play through: the process's sound
  // mix with the player as it sees it, and the file managers of a file's
  // reader thread (the assembly's, which outlive the side).
  struct StreamParts {
    media::CoreSoundMix* mix = nullptr;
    media::SoundMixPlayer* soundPlayer = nullptr;
    platform::FileManagerFactory* files = nullptr;
    // The host sound, whose transform and mix the classic Sound natives
    // use and whose ID3 bytes reach their records (null: none).
    HostSound* sound = nullptr;
  };
  void setStreamParts(const StreamParts& parts);
  // The movie's security context, in which class paths resolve when no
  // running code's context is current and the timeline's classic object
  // has none (none, or null: the root movie's); asked until detach.
  using MovieContext = std::function<player::SecurityContext*()>;
  void setMovieContext(MovieContext context);
  // The window's stage layout (kind: the player's layout reason): the
  // stage size stored again, and when it changed the script core's stage
  // hears "resize" and the classic "Stage" of every context "onResize";
  // then the window fits the stage into its view.
  void updateStageLayout(classic::StageWindow& window, int32_t kind);
  // The player no longer asks this side (it is about to go): the shared
  // objects are written and closed first, and the XML sockets let go.
  void detach();
  // Inside the heap entry once the player is destroyed: every part but the
  // names goes, and the names' value stack is emptied.
  void release();

  // --- FieldVariables: the classic variables of bound fields ---
  bool resolveVariablePath(player::ScriptThread* timeline, const char* name,
                           player::PlumoString* path) override;
  void bindField(const char* path, text::RichEdit* field) override;
  void unbindField(text::RichEdit* field) override;
  bool readVariableText(const char* path, player::PlumoString* out) override;
  void writeVariableText(const char* path, const char* text) override;
  bool callTimelineHandler(player::ScriptThread* timeline, const char* name) override;

 private:
  // The media connections no longer use the side's poster.
  void detachMedia();
  // The XML sockets let go of their objects and sockets.
  void releaseXMLSockets();
  // The local-connection managers go, their connections closed.
  void releaseLocalConnections();
  // The host sound no longer hands ID3 bytes to the classic records.
  void releaseId3Reader();

  class BoundField;
  class ClassSeams;
  class MediaHost;
  class NativeHost;
  class PathHost;
  class SocketSide;
  class Targets;

  CorePlayer& m_player;
  std::unique_ptr<classic::ClassicPlayerNames> m_names;
  // The global objects and the variable paths as the calls, the natives
  // and the paths see them (made before them, filled once those exist).
  std::unique_ptr<ClassSeams> m_classSeams;
  std::unique_ptr<classic::ClassicCalls> m_calls;
  std::unique_ptr<classic::ClassicIntervals> m_intervals;
  std::unique_ptr<NativeHost> m_nativeHost;
  std::unique_ptr<classic::ClassicNatives> m_natives;
  velmora::PlayerNetConnections* m_media;
  std::unique_ptr<classic::ClassicAmfHost> m_amf;
  std::unique_ptr<velmora::RequestQueuePoster> m_poster;
  std::unique_ptr<HostSharedObjects> m_sharedObjects;  // with the media connections' AMF host
  std::unique_ptr<MediaHost> m_mediaHost;
  std::unique_ptr<HostLocalConnections> m_localConnections;  // with the media connections' AMF host
  std::unique_ptr<SocketSide> m_socketSide;
  std::unique_ptr<classic::ClassicXMLSockets> m_xmlSockets;
  std::unique_ptr<PathHost> m_pathHost;
  std::unique_ptr<classic::TargetPaths> m_paths;
  std::unique_ptr<HostClassicSounds> m_sounds;  // over the paths
  std::unique_ptr<HostClassicLoads> m_loads;    // over the paths
  HostSound* m_hostSound = nullptr;
  std::unique_ptr<classic::ClassicRequestTargets> m_targets;
  // Each bound field's record in the paths' table, with its path.
  std::unordered_map<text::RichEdit*, std::unique_ptr<BoundField>> m_boundFields;
};

}  // namespace host
