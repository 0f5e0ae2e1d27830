// The application descriptor's keys, defaults and conversions, and the
// lookup of the info dictionary.
#include "host/shell/ZVAppDescriptor.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace shell {

namespace {

// Finds the info dictionary and turns it into an application's settings. loadInfoDictionary starts
// from the plist text below and may swap it for a file in the user's configuration folder. The
// ZVAppDescriptor constructor then reads the result through the small lookup helpers, which pair a
// key with its fallback, and boolValue and intValue convert whatever kind of value is found. Later
// calls use the stored members, except windowTitle, which goes back to the kept dictionary.
constexpr char kBuiltInInfoPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>dev.plumo.application</string>
	<key>CFBundleName</key>
	<string>Tidewell</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
	<key>PlumoRTMFPHandshakeKey</key>
	<string>PlumoPeerSession</string>
</dict>
</plist>
)";

// The result can equal text.size(), so callers test it before they read a character.
size_t skipTextPrefix(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
    ++at;
  return at;
}

// "-007" is true, since the sign and zeros are skipped and "7" decides. "00" runs out of text and
// "0.5" stops at the point, so both are false, although a Real of 0.5 is true.
bool textBool(std::string_view text) {
  size_t at = skipTextPrefix(text);
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  while (at < text.size() && text[at] == '0') ++at;
  if (at >= text.size()) return false;
  const char c = text[at];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int32_t textInt(std::string_view text) {
  size_t at = skipTextPrefix(text);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    // Clamping at each digit keeps the next multiplication far inside 64 bits, however long the
    // text is. The cap is one above INT32_MAX so that a negative number can still reach INT32_MIN:
    // "-99999999999" gives -2147483648, and the same digits without the sign give 2147483647.
    if (magnitude > int64_t(INT32_MAX) + 1) magnitude = int64_t(INT32_MAX) + 1;  // saturate
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

// The pointer leads into the dictionary, so it must not be used after info is changed, moved or
// destroyed.
const std::string* stringAt(const PlistValue& info, std::string_view key) {
  const PlistValue* value = info.find(key);
  return value && value->is(PlistValue::Kind::String) ? &value->text() : nullptr;
}

std::string stringOr(const PlistValue& info, std::string_view key, std::string fallback) {
  const std::string* text = stringAt(info, key);
  return text ? *text : fallback;
}

// The fallback covers only a missing key or an unsuitable kind. Text always converts, so "maybe"
// gives false even where the fallback is true.
bool boolOr(const PlistValue& info, std::string_view key, bool fallback) {
  const PlistValue* value = info.find(key);
  return value ? boolValue(*value).value_or(fallback) : fallback;
}

// Refusing "/" and a leading "." keeps the name a single path component: "a/b" and ".." both fail.
bool isPlainName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::optional<bool> boolValue(const PlistValue& value) {
  switch (value.kind()) {
    case PlistValue::Kind::String:
      return textBool(value.text());
    case PlistValue::Kind::Integer:
    case PlistValue::Kind::Boolean:
      return value.integerValue() != 0;
    case PlistValue::Kind::Real:
      return value.realValue() != 0;
    default:
      return std::nullopt;
  }
}

std::optional<int32_t> intValue(const PlistValue& value) {
  switch (value.kind()) {
    case PlistValue::Kind::String:
      return textInt(value.text());
    case PlistValue::Kind::Integer:
    case PlistValue::Kind::Boolean: {
      const int64_t number = value.integerValue();
      return static_cast<int32_t>(number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : number);
    }
    case PlistValue::Kind::Real: {
      const double number = value.realValue();
      // NaN is sorted out first because it fails both range tests below, and casting it, or a
      // number out of range, to an integer is undefined.
      if (std::isnan(number)) return 0;
      if (number >= 2147483647.0) return INT32_MAX;
      if (number <= -2147483648.0) return INT32_MIN;
      return static_cast<int32_t>(number);
    }
    default:
      return std::nullopt;
  }
}

// Works out the default content path from the directory, then reads the keys. For "/opt/demo.app/"
// the trailing slash is dropped, the leaf is "demo.app" and the default content is
// "demo.app/initialContent". A directory without a slash is its own leaf.
ZVAppDescriptor::ZVAppDescriptor(const PlistValue& info, std::string_view bundleDirectory) : m_info(info) {
  std::string_view folder = bundleDirectory;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const size_t slash = folder.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
  m_initialWindowContent = stringOr(info, "ZVInitialWindowContent", std::string(leaf) + "/initialContent");
  m_initialWindowTitle = stringOr(info, "ZVInitialWindowTitle", "TestApp");
  m_version = stringOr(info, "CFBundleShortVersionString", "1.0");
  m_namespaceURI = stringOr(info, "ZVNamespaceURI", kDefaultNamespaceURI);
  m_appID = stringOr(info, "CFBundleIdentifier", kDefaultAppID);
  m_renderMode = stringOr(info, "renderMode", "auto");
  m_initialWindowVisible = boolOr(info, "ZVInitialWindowVisible", true);
  m_autoOrients = boolOr(info, "ZVAutoOrients", false);
  const std::string* orientation = stringAt(info, "UIInterfaceOrientation");
  m_wantsLandscape = orientation && *orientation == "UIInterfaceOrientationLandscapeRight";
  m_wantsFullScreen = boolOr(info, "UIStatusBarHidden", true);
  m_resolveURLAgainstRootSWF = boolOr(info, "ZVResolveURLAgainstRootSWF", false);
  const PlistValue* version = info.find("ZVMaxSWFMajorVersion");
  // 10 stands in for a missing key and for an unsuitable kind, but text without digits converts to
  // 0 and stays 0.
  m_maxSWFMajorVersion = version ? intValue(*version).value_or(10) : 10;
}

// Asks the dictionary and not m_initialWindowTitle, which holds "TestApp" when its key is missing
// and would hide the two bundle names. With the built-in dictionary, CFBundleName is the first key
// found. Empty names are passed over.
std::string ZVAppDescriptor::windowTitle(std::string_view movieName) const {
  for (const char* key : {"ZVInitialWindowTitle", "CFBundleDisplayName", "CFBundleName"}) {
    const std::string* name = stringAt(m_info, key);
    if (name && !name->empty()) return *name;
  }
  return std::string(movieName);
}

std::string ZVAppDescriptor::xmlDocument() const {
  std::string xml = "<application xmlns=\"";
  std::string uri;
  // The text goes through a separate string so that its quotes can be escaped too, as the
  // attribute is delimited by them. If the conversion fails, the attribute stays empty.
  if (appendXmlText(m_namespaceURI, uri)) {
    for (char c : uri) c == '"' ? xml += "&quot;" : xml += c;
  }
  xml += "\">";
  auto element = [&xml](const char* name, std::string_view text) {
    std::string body;
    // Nothing has been added to xml yet, so a refused text leaves no half-written element behind.
    if (!appendXmlText(text, body)) return;
    xml += std::string("<") + name + ">" + body + "</" + name + ">";
  };
  auto flag = [&element](const char* name, bool value) { element(name, value ? "true" : "false"); };
  element("id", m_appID);
  element("version", m_version);
  xml += "<initialWindow>";
  element("content", m_initialWindowContent);
  element("title", m_initialWindowTitle);
  flag("visible", m_initialWindowVisible);
  flag("autoOrients", m_autoOrients);
  flag("fullScreen", m_wantsFullScreen);
  flag("landscape", m_wantsLandscape);
  element("renderMode", m_renderMode);
  return xml + "</initialWindow></application>";
}

ZVAppDescriptor ZVAppDescriptor::defaultDescriptor(std::string_view bundleDirectory) {
  return ZVAppDescriptor(PlistValue::dictionary(), bundleDirectory);
}

PlistValue builtInInfoDictionary() { return readPropertyList(kBuiltInInfoPlist).value_or(PlistValue()); }

std::string configurationFolder(std::string_view bundleId) {
  if (!isPlainName(bundleId)) return {};
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // A relative XDG_CONFIG_HOME is ignored like an unset one, and HOME must be absolute too. With
  // HOME as "/home/user" and the id "demo", the folder is "/home/user/.config/demo".
  if (config && *config == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    folder = std::string(home) + "/.config";
  }
  return folder + "/" + std::string(bundleId);
}

PlistValue loadInfoDictionary() {
  PlistValue info = builtInInfoDictionary();
  const std::string* id = stringAt(info, "CFBundleIdentifier");
  const std::string folder = configurationFolder(id ? *id : kDefaultAppID);
  if (folder.empty()) return info;
  std::optional<PlistValue> local = readPropertyListFile(folder + "/Info.plist");
  // The local dictionary replaces the built-in one as a whole and is not merged with it: a key it
  // leaves out gets the descriptor's default, not the built-in value.
  if (local && local->is(PlistValue::Kind::Dictionary)) return std::move(*local);
  return info;
}

int32_t apiVersionOfNamespace(std::string_view namespaceURI) {
  static constexpr struct {
    const char* version;
    int32_t api;
  } kVersions[] = {{"1.0", 661},   {"1.1", 661},   {"1.5", 663}, {"1.5.1", 664},
                   {"1.5.2", 666}, {"1.5.3", 666}, {"2.0", 668}};
  constexpr std::string_view kPrefix = "urn:plumo:application:";
  if (!namespaceURI.starts_with(kPrefix)) return 659;
  namespaceURI.remove_prefix(kPrefix.size());
  // The rest after the prefix must match entirely, so "1.5.1" gives 664 and is not taken for
  // "1.5", while "1.5.9" falls through to 659.
  for (const auto& v : kVersions)
    if (namespaceURI == v.version) return v.api;
  return 659;
}

}  // namespace shell
