// Shared-object folders and file names; see SharedObjectPaths.h.
#include "classic/sharedobjects/SharedObjectPaths.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "classic/sharedobjects/SharedObjectFile.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

using player::PlumoFileString;

// Works out where a shared object is kept on disk, and measures and deletes the folders that hold
// such files. findSharedObjectFolders gives the base folders; buildSharedObjectPath then joins
// domain, movie path, server path, name and suffix into one relative path, checks it and escapes
// it. A path that is too long goes into a hashed folder under a number, where findStoredFile
// recognises the right file by the long name inside it. Checks run on the unescaped text, because
// escaping adds "#" signs that the name check refuses. Usage and deletion both stop at the
// protected settings folder.
constexpr std::string_view kForbiddenNameCharacters = "~&\\;:\"',<>? #";
constexpr std::string_view kRtmpSchemes[] = {"rtmp://", "rtmps://", "rtmpt://"};
constexpr std::string_view kRtmpFamily[] = {"rtmp", "rtmps", "rtmpt", "rtmpe", "rtmpte"};
// The folder of the player's settings pages that a probe object of theirs
// lies two levels below.
constexpr std::string_view kSettingsFolder = "plumoplayer";
constexpr std::string_view kSettingsPrefix = "/plumoplayer/";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Decodes strictly: a sequence cut off by the end of the text fails, as does a wrong continuation
// byte. For example E2 82 AC starts with code 2, becomes 0x82 and then 0x20AC, which is within the
// three-byte range.
bool isValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = uint8_t(text[i]);
    int extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, code = lead & 0x07;
    else return false;
    if (i + size_t(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = uint8_t(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The views point into the path, which
// must outlive them.
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// No component climbs or stands for its folder, and nothing the file
// system reads specially is inside. Code-page text has no invalid bytes.
bool staysInside(std::string_view path, bool codePageText = false) {
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  if (!codePageText && !isValidUtf8(path)) return false;
  for (std::string_view part : componentsOf(path))
    if (part == "." || part == "..") return false;
  return true;
}

// "/a//b/" -> "/a/b": the components, each after a "/".
std::string joinedComponents(std::string_view path) {
  std::string out;
  for (std::string_view part : componentsOf(path)) {
    out += '/';
    out += part;
  }
  return out;
}

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;
  std::string path;
};

UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.find('/') < colon) {
    parts.path = std::string(url);
    return parts;
  }
  for (char c : url.substr(0, colon)) parts.scheme += lowerAscii(c);
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, slash);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // The port is cut at the first colon. A bracketed IPv6 host has colons of its own, so it is
    // kept whole.
    if (authority.substr(0, 1) != "[") authority = authority.substr(0, authority.find(':'));
    parts.host = std::string(authority);
    rest.remove_prefix(slash);
  }
  parts.path = std::string(rest);
  return parts;
}

std::string cutAtQuery(std::string_view url) { return std::string(url.substr(0, url.find('?'))); }

// "file://" read as "file:///", and the sandbox the two probe URLs name.
std::string normalisedMovieUrl(const SharedObjectOrigin& origin, MovieSandbox& sandbox) {
  std::string url = cutAtQuery(origin.movieUrl);
  sandbox = origin.sandbox;
  if (startsWithIgnoringCase(url, "file://") && !startsWithIgnoringCase(url, "file:///")) url.insert(7, "/");
  if (equalsIgnoringAsciiCase(url, "file:///local")) sandbox = MovieSandbox::kLocal;
  if (equalsIgnoringAsciiCase(url, "file:///localWithNet")) sandbox = MovieSandbox::kLocalWithNetwork;
  return url;
}

bool isFileScheme(const std::string& scheme) {
  return scheme == "file" || scheme == "app-storage" || scheme == "app";
}

// The movie's path as the folders below the domain folder: the URL path,
// or for files the native path without its first component.
std::string moviePathOf(const UrlParts& url) {
  std::string path = joinedComponents(url.path);
  if (!isFileScheme(url.scheme)) return path;
  const size_t second = path.find('/', 1);
  return second == std::string::npos ? std::string() : path.substr(second);
}

// The closing slash makes a prefix test stop at whole components: "/a/" is no prefix of "/ab/".
// The root becomes "/", which is a prefix of every path built here.
std::string withSlashes(std::string_view path) {
  std::string out = joinedComponents(path);
  out += '/';
  return out;
}

std::string hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string suffixOf(const SharedObjectRequest& request) {
  if (!request.serverUri) return request.secure ? ".ssl" : ".sol";
  return request.secure ? ".ssr" : ".sor";
}

bool folderExists(CoreFileManager& files, const std::string& path) {
  PlumoFileString p(path.c_str());
  return files.isFolder(p);
}

bool fileExists(CoreFileManager& files, const std::string& path) {
  PlumoFileString p(path.c_str());
  return files.fileExists(p);
}

// Visits a folder's entries (not "." and ".."), with the full path and
// whether the entry is a folder. The listing is read whole first, so a
// visit may delete what it is given.
template <typename Visit>
void forEachEntry(CoreFileManager& files, const std::string& folder, Visit visit) {
  PlumoFileString path(folder.c_str());
  player::FileEntry entry;
  player::IFileIterator* listing = files.openListing(path, entry);
  // A folder that cannot be listed counts as empty.
  if (!listing) return;
  std::vector<std::pair<std::string, bool>> entries;
  bool more = true;
  // openListing has already filled in the first entry, so it is handled before nextEntry
  // overwrites it.
  while (more) {
    const char* name = entry.name.utf8();
    if (entry.kind != 2 && entry.kind != 3 && name && *name && std::string_view(name) != "." &&
        std::string_view(name) != "..")
      entries.emplace_back(name, entry.kind == 1);
    more = files.nextEntry(listing, entry);
  }
  files.closeListing(listing);
  for (const auto& [name, isFolder] : entries) visit(name, folder + "/" + name, isFolder);
}

// The rest must begin with a slash, so "/r/abc" is not below "/r/ab". The base folder itself gives
// an empty result, like a folder outside it.
std::string afterFolder(std::string_view folder, std::string_view base) {
  if (base.empty() || !startsWithIgnoringCase(folder, base)) return {};
  std::string_view rest = folder.substr(base.size());
  if (rest.empty() || rest[0] != '/') return {};
  return std::string(rest.substr(1));
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// A name such as "a../b" passes, while "a/../b" does not. A closing ".." without a slash also
// passes here; staysInside stops it where it would be a component.
bool isValidSharedObjectName(std::string_view name, bool codePageText) {
  if (name.empty() || (!codePageText && !isValidUtf8(name))) return false;
  // Since "#" is refused, the marks that cleanSharedObjectName and escapeSharedObjectPath add
  // cannot be imitated by a name.
  for (char c : name)
    if (uint8_t(c) < 0x20 || kForbiddenNameCharacters.find(c) != std::string_view::npos) return false;
  if (name.find("//") != std::string_view::npos) return false;
  // "../" at the start or after a slash.
  for (size_t at = name.find("../"); at != std::string_view::npos; at = name.find("../", at + 1))
    if (at == 0 || name[at - 1] == '/') return false;
  return true;
}

// Leading "/" and "./" are stripped in any order until neither is left: "/./a/b" becomes "a/b" and
// then "#a/b". The name "/" comes out empty, which buildSharedObjectPath refuses.
std::string cleanSharedObjectName(std::string_view name) {
  while (true) {
    if (name.substr(0, 1) == "/") name.remove_prefix(1);
    else if (name.substr(0, 2) == "./") name.remove_prefix(2);
    else break;
  }
  std::string out(name);
  if (out.find('/') != std::string::npos) out.insert(0, "#");
  return out;
}

std::string escapeSharedObjectPath(std::string_view relative) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  const bool hasAscii =
      std::any_of(relative.begin(), relative.end(), [](char c) { return uint8_t(c) < 0x80; });
  for (char c : relative) {
    const auto byte = uint8_t(c);
    // The bytes C3 A9 turn into "C#3A#9". Text without a single ASCII byte is left as it is.
    if (hasAscii && byte >= 0x80) {
      escaped += kDigits[byte >> 4];
      escaped += '#';
      escaped += kDigits[byte & 15];
    } else {
      escaped += c;
    }
  }
  std::string out;
  size_t start = 0;
  while (start <= escaped.size()) {
    const size_t slash = std::min(escaped.find('/', start), escaped.size());
    std::string_view part = std::string_view(escaped).substr(start, slash - start);
    // An overlong component is split from its end, so the last piece has the full length and keeps
    // the suffix. Each earlier piece is at least one shorter, to leave room for its "#". With a
    // limit of 4, "abcdefghi" would give "ab#/cde#/fghi".
    if (part.size() > kMaxComponentLength) {
      std::vector<std::string_view> pieces{part.substr(part.size() - kMaxComponentLength)};
      part.remove_suffix(kMaxComponentLength);
      while (!part.empty()) {
        const size_t n = std::min(part.size(), kMaxComponentLength - 1);
        pieces.push_back(part.substr(part.size() - n));
        part.remove_suffix(n);
      }
      for (size_t i = pieces.size(); i-- > 1;) {
        out += pieces[i];
        out += "#/";
      }
      out += pieces[0];
    } else {
      out += part;
    }
    if (slash < escaped.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

// Two running sums, rotated left by 5 and by 6 bits before each byte is added, wrap at 32 bits.
// "ab" gives 0xC82 and 0x18A2, so the name is "##00000C82000018A2". ASCII case does not matter.
// Different paths may share a folder; the long name in each file tells them apart.
std::string hashedFolderName(std::string_view relative) {
  uint32_t h1 = 0, h2 = 0;
  for (char c : relative) {
    const auto byte = uint8_t(lowerAscii(c));
    h1 = byte + ((h1 << 5) | (h1 >> 27));
    h2 = byte + ((h2 << 6) | (h2 >> 26));
  }
  return "##" + hex8(h1) + hex8(h2);
}

std::string serverUriPart(std::string_view uri) {
  size_t best = std::string_view::npos;
  std::string lower;
  for (char c : uri) lower += lowerAscii(c);
  for (std::string_view scheme : kRtmpSchemes) {
    const size_t at = lower.rfind(scheme);
    if (at != std::string::npos && (best == std::string_view::npos || at > best)) best = at;
  }
  if (best == std::string_view::npos) return std::string(uri);
  std::string_view part = uri.substr(best);
  return std::string(part.substr(0, part.find('?')));
}

std::string domainFolderOf(std::string_view movieUrl, MovieSandbox sandbox) {
  SharedObjectOrigin origin;
  origin.movieUrl = std::string(movieUrl);
  origin.sandbox = sandbox;
  const UrlParts url = splitUrl(normalisedMovieUrl(origin, sandbox));
  // Files use "localhost" and a web host of that name gets a "#", so the two do not share a
  // folder.
  if (url.scheme == "file") return sandbox == MovieSandbox::kLocalWithNetwork ? "#localWithNet" : "localhost";
  if (url.host == "localhost") return "#localhost";
  return url.host;
}

SharedObjectFolders findSharedObjectFolders(CoreFileManager& files, const uint8_t random[8]) {
  SharedObjectFolders folders;
  PlumoFileString documents;
  if (!files.documentsFolder(documents) || !documents.utf8() || !*documents.utf8()) return folders;
  folders.root = documents.utf8();
  while (folders.root.size() > 1 && folders.root.back() == '/') folders.root.pop_back();
  const std::string shared = folders.root + "/" + std::string(kSharedObjectsFolder);
  std::string found;
  forEachEntry(files, shared, [&](const std::string& name, const std::string& path, bool folder) {
    if (found.empty() && folder && name.size() == kInstallationNameLength) found = path;
  });
  if (found.empty()) {
    std::string name;
    // One random byte is used per letter, and the mask keeps the index between 0 and 31.
    for (size_t i = 0; i < kInstallationNameLength; ++i) name += kInstallationLetters[random[i] & 31];
    found = shared + "/" + name;
    PlumoFileString path(found.c_str());
    // If the folder cannot be made, the installation stays empty and buildSharedObjectPath falls
    // back to the root.
    if (!files.createFolders(path)) found.clear();
  }
  folders.installation = found;
  return folders;
}

std::optional<SharedObjectPath> buildSharedObjectPath(CoreFileManager& files,
                                                      const SharedObjectFolders& folders,
                                                      const SharedObjectOrigin& origin,
                                                      const SharedObjectRequest& request) {
  MovieSandbox sandbox = origin.sandbox;
  const std::string movieUrl = normalisedMovieUrl(origin, sandbox);
  const UrlParts movie = splitUrl(movieUrl);
  std::string serverPath;
  if (request.serverUri) {
    const UrlParts server = splitUrl(serverUriPart(*request.serverUri));
    if (std::none_of(std::begin(kRtmpFamily), std::end(kRtmpFamily),
                     [&](std::string_view s) { return server.scheme == s; }) ||
        server.host.empty())
      return std::nullopt;
    serverPath = joinedComponents(server.path);
    // The server path ends up as folders, so it must pass the same test as a name, without its
    // leading slash. An empty path is allowed.
    if (serverPath.size() > 1 &&
        !isValidSharedObjectName(std::string_view(serverPath).substr(1), request.codePageText))
      return std::nullopt;
  }
  if (request.storedOnDevice && folders.root.empty() && folders.installation.empty()) return std::nullopt;
  if (startsWithIgnoringCase(movie.path, kSettingsPrefix) && !origin.privileged &&
      equalsIgnoringAsciiCase(movie.host, kSettingsDomain))
    return std::nullopt;

  SharedObjectPath out;
  const std::string domain =
      origin.storageFolder.empty() ? domainFolderOf(movieUrl, sandbox) : origin.storageFolder;
  // The domain must be a single component, since one folder below the base is named after it.
  if (domain.empty() || !staysInside(domain) || domain.find('/') != std::string::npos) return std::nullopt;
  // The name is checked before it is cleaned, because cleaning may add a "#", which the check
  // refuses.
  if (!isValidSharedObjectName(request.name, request.codePageText)) return std::nullopt;
  const std::string name = cleanSharedObjectName(request.name);
  if (name.empty()) return std::nullopt;

  std::string path = moviePathOf(movie);
  if (request.localPath) {
    // A local path must be the movie's own path or a folder above it. For "/a/m" the path "/a" is
    // accepted and replaces it, so other movies below "/a" can reach the same object; "/b" is
    // refused.
    if (!startsWithIgnoringCase(withSlashes(path), withSlashes(*request.localPath))) return std::nullopt;
    path = joinedComponents(*request.localPath);
  }
  // Here the name comes before the path, and a server path replaces the movie path instead of
  // following it as in the relative path.
  out.identityPath = "/" + domain + "/" + name + (request.serverUri ? serverPath : path);
  std::string relative = domain + path + serverPath + "/" + name + suffixOf(request);
  if (!staysInside(relative, request.codePageText)) return std::nullopt;
  relative = escapeSharedObjectPath(relative);
  out.relativePath = relative;
  // For an object not stored on the device the file fields stay empty, and the disk is not
  // touched.
  if (!request.storedOnDevice) return out;

  const std::string& base = folders.installation.empty() ? folders.root : folders.installation;
  out.domainFolder = base + "/" + escapeSharedObjectPath(domain);
  if (relative.size() > kMaxRelativePathLength) {
    const std::string hashed = "/" + escapeSharedObjectPath(domain) + "/" + hashedFolderName(relative);
    const std::string suffix = suffixOf(request);
    out.longName = relative;
    uint32_t highest = 0;
    std::string found, foundOld;
    // Both searches raise the same count, so the next number is above those in both folders. With
    // 0000001F as the highest, a new file gets 00000020; with no files it gets 00000001.
    const bool inNew = findStoredFile(files, base + hashed, suffix, relative, found, highest);
    const bool inOld = !folders.root.empty() && folders.root != base &&
                       findStoredFile(files, folders.root + hashed, suffix, relative, foundOld, highest);
    const std::string numbered = hashed + "/" + hex8(highest + 1) + suffix;
    out.filePath = inNew ? found : base + numbered;
    if (!folders.root.empty()) out.oldLocationPath = inOld ? foundOld : folders.root + numbered;
    out.existingFile = inNew ? found : inOld ? foundOld : std::string();
    return out;
  }
  out.filePath = base + "/" + relative;
  if (!folders.root.empty()) out.oldLocationPath = folders.root + "/" + relative;
  if (fileExists(files, out.filePath)) out.existingFile = out.filePath;
  else if (!out.oldLocationPath.empty() && fileExists(files, out.oldLocationPath))
    out.existingFile = out.oldLocationPath;
  return out;
}

bool findStoredFile(CoreFileManager& files, const std::string& folder, std::string_view suffix,
                    std::string_view longName, std::string& path, uint32_t& highest) {
  bool found = false;
  forEachEntry(files, folder, [&](const std::string& name, const std::string& full, bool isFolder) {
    if (isFolder || name.size() < 4 || name.size() <= suffix.size()) return;
    if (!equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix)) return;
    const std::string digits = name.substr(0, name.size() - suffix.size());
    // At most eight hex digits pass, so stoul cannot throw and the value fits in 32 bits.
    if (digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return;
    highest = std::max(highest, uint32_t(std::stoul(digits, nullptr, 16)));
    // The number is counted before this test, because the highest must cover files after the match
    // too; their contents are no longer read.
    if (found) return;
    PlumoFileString file(full.c_str());
    size_t length = 0;
    uint8_t* bytes = player::readWholeFile(files, file, length);
    if (!bytes) return;
    if (fileHasLongName(bytes, length, longName)) {
      path = full;
      found = true;
    }
    gc::systemDelete(bytes);
  });
  return found;
}

bool isProtectedSharedObjectFolder(const SharedObjectFolders& folders, std::string_view folder) {
  const std::string settingsFolder = std::string(kSettingsDomain) + "/" + std::string(kSettingsFolder);
  const std::string settingsPath = std::string(kSettingsDomain) + "/" + std::string(kSettingsPath);
  for (const std::string* base : {&folders.installation, &folders.root}) {
    const std::string rest = afterFolder(folder, *base);
    if (rest.empty()) continue;
    if (equalsIgnoringAsciiCase(rest, settingsFolder) || startsWithIgnoringCase(rest, settingsPath))
      return true;
  }
  return false;
}

int32_t sharedObjectDiskUsage(CoreFileManager& files, const SharedObjectFolders& folders,
                              const std::string& folder, std::string_view excludedFile, bool recursive) {
  if (isProtectedSharedObjectFolder(folders, folder)) return 0;
  int64_t total = 0;
  forEachEntry(files, folder, [&](const std::string&, const std::string& path, bool isFolder) {
    if (isFolder) {
      // Each subfolder goes through the protection test again in its own call, so a protected one
      // adds 0.
      if (recursive) total += sharedObjectDiskUsage(files, folders, path, excludedFile, true);
      return;
    }
    if (equalsIgnoringAsciiCase(path, excludedFile)) return;
    PlumoFileString file(path.c_str());
    int64_t size = 0;
    // Small files count as 1024 bytes each: 10 bytes add 1024, 5000 add 5000. A file whose size
    // cannot be read adds nothing.
    if (files.fileSize(file, size)) total += std::max<int64_t>(size, 1024);
  });
  int32_t clamped = 0;
  // The sum runs in 64 bits and is clamped at the end, so a large folder does not wrap to a
  // negative number.
  player::int64ToInt32Clamped(total, clamped);
  return clamped;
}

bool deleteSharedObjectFolder(CoreFileManager& files, const SharedObjectFolders& folders,
                              const std::string& folder, bool recursive) {
  if (isProtectedSharedObjectFolder(folders, folder) || !folderExists(files, folder)) return false;
  // The contents go first, then the folder. Failed deletions inside are not reported on their own;
  // the result is that of the last removeFolder.
  forEachEntry(files, folder, [&](const std::string&, const std::string& path, bool isFolder) {
    PlumoFileString file(path.c_str());
    if (!isFolder) files.deleteFile(file);
    else if (recursive) deleteSharedObjectFolder(files, folders, path, true);
  });
  PlumoFileString path(folder.c_str());
  return files.removeFolder(path);
}

}  // namespace classic
