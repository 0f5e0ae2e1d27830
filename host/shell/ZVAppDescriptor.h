// ZVAppDescriptor: the application's settings from the keys of its info
// dictionary (which movie to play, the window title, version and identity,
// orientation and status-bar wishes, the render mode and two loader
// settings), and where that dictionary comes from: the Info.plist built
// into the executable, which $XDG_CONFIG_HOME/<bundle id>/Info.plist
// replaces when it reads as a dictionary.
//
// Invariants: every key is read once, at construction; a missing key, or a
// value of a kind its conversion cannot take, gives the default. The
// descriptor never sees later changes of the dictionary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/PropertyList.h"

namespace shell {

// The defaults that are this runtime's own placeholders.
inline constexpr char kDefaultNamespaceURI[] = "urn:plumo:application:2.0";
inline constexpr char kDefaultAppID[] = "dev.plumo.application";

// The API version code of the runtime version a descriptor namespace names
// (the application was written for it): "urn:plumo:application:" with 1.0
// or 1.1 gives 661, 1.5 663, 1.5.1 664, 1.5.2 or 1.5.3 666, 2.0 668; any
// other text, compared as a whole, gives 659.
int32_t apiVersionOfNamespace(std::string_view namespaceURI);

// The text rules of a boolean setting: after white space, an optional sign
// and leading zeros, true when the first character is "Y", "y", "T", "t" or
// a digit 1-9. Numbers are true when not 0. Nullopt for other kinds.
std::optional<bool> boolValue(const PlistValue& value);
// The text rules of an integer setting: white space, an optional sign, then
// the decimal digits up to the first other character (none: 0), clamped to
// 32 bits. Reals are cut toward 0 and clamped. Nullopt for other kinds.
std::optional<int32_t> intValue(const PlistValue& value);

class ZVAppDescriptor {
 public:
  // The settings of the dictionary; bundleDirectory is the application
  // directory (its last component names the default content).
  ZVAppDescriptor(const PlistValue& info, std::string_view bundleDirectory);
  // The descriptor of defaults: every key missing.
  static ZVAppDescriptor defaultDescriptor(std::string_view bundleDirectory);

  const std::string& initialWindowContent() const { return m_initialWindowContent; }
  const std::string& initialWindowTitle() const { return m_initialWindowTitle; }
  // The application's name as its window's title bar shows it: the
  // initial window title the dictionary gives, else the bundle's display
  // name ("CFBundleDisplayName"), else its name ("CFBundleName"), else the
  // movie's name (never the title's default).
  std::string windowTitle(std::string_view movieName) const;
  const std::string& version() const { return m_version; }
  const std::string& namespaceURI() const { return m_namespaceURI; }
  const std::string& appID() const { return m_appID; }
  const std::string& renderMode() const { return m_renderMode; }
  bool initialWindowVisible() const { return m_initialWindowVisible; }
  bool autoOrients() const { return m_autoOrients; }
  bool wantsLandscape() const { return m_wantsLandscape; }
  bool wantsFullScreen() const { return m_wantsFullScreen; }
  bool resolveURLAgainstRootSWF() const { return m_resolveURLAgainstRootSWF; }
  int32_t maxSWFMajorVersion() const { return m_maxSWFMajorVersion; }
  // The dictionary itself, for the keys other parts read on their own
  // ("ZVTextureUploadTracking": the hardware engine's).
  const PlistValue& info() const { return m_info; }

  // Set at launch from the process arguments and an opened URL.
  const std::vector<std::string>& args() const { return m_args; }
  void setArgs(std::vector<std::string> args) { m_args = std::move(args); }
  const std::optional<std::string>& urlToOpen() const { return m_urlToOpen; }

  // The descriptor as the XML document the application object gives
  // script: an "application" element in the descriptor's namespace with
  // its "id", "version" and an "initialWindow" of "content", "title",
  // "visible", "autoOrients", "fullScreen", "landscape" and "renderMode".
  // A setting whose text XML cannot carry is left out.
  std::string xmlDocument() const;
  void setUrlToOpen(std::optional<std::string> url) { m_urlToOpen = std::move(url); }

 private:
  std::string m_initialWindowContent;
  std::string m_initialWindowTitle;
  std::string m_version;
  std::string m_namespaceURI;
  std::string m_appID;
  std::string m_renderMode;
  bool m_initialWindowVisible;
  bool m_autoOrients;
  bool m_wantsLandscape;
  bool m_wantsFullScreen;
  bool m_resolveURLAgainstRootSWF;
  int32_t m_maxSWFMajorVersion;
  std::vector<std::string> m_args;
  std::optional<std::string> m_urlToOpen;
  PlistValue m_info;
};

// The dictionary of the Info.plist built into the executable.
PlistValue builtInInfoDictionary();
// The folder of the application's own configuration files:
// $XDG_CONFIG_HOME/<bundle id> ($HOME/.config when unset). Empty when
// neither variable is set or the id is no plain name (letters, digits, ".",
// "-", "_", not starting with "."), so no id can point outside the folder.
std::string configurationFolder(std::string_view bundleId);
// The built-in dictionary, or the Info.plist of its bundle id's
// configuration folder when that reads as a dictionary.
PlistValue loadInfoDictionary();

}  // namespace shell
