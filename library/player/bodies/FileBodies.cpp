// The compiled members of plumo.filesystem.File: the static initializer,
// the path machinery (normalisation, prefixes, resolution with its clamp,
// relative paths, the three URL schemes), the standard locations with their
// cached paths, temporary files, clone and the operations over natives.
// A File keeps no path here: every path, flag byte and redline is read and
// written through the private natives of its FileReference part.
//
// Invariants: a path the class makes is absolute, without empty, "." or
// ".." components and without a trailing separator (the root excepted);
// the separator is the class's _separator, so the backslash steps run
// only where the platform's separator is one backslash. A File of a
// protected location (application storage, the application directory)
// never resolves outside it: resolution that leaves the location's prefix,
// compared by whole components, is clamped to the location's top, and
// ".." from an "app:" or "app-storage:" URL never climbs above it. The
// comparison is lexical; links are the natives' concern (their real-path
// check refuses a way out).
#include <span>
#include <string>
#include <vector>

#include "library/player/bodies/EventBodyParts.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;
using Units = std::u16string;

// ---- path text ----

Units unitsOf(String* s) {
  // A null String gives empty text, so null and "" look the same after this call. A caller that
  // has to tell them apart tests the pointer first, as resolveComponents does with the receiver's
  // path.
  Units units;
  if (!s) return units;
  units.reserve(size_t(s->length()));
  // One unit is copied for each UTF-16 unit, surrogates included, so sizes here agree with
  // String::length(). prefixOf depends on that: setFileInfo takes a redline from length(), and
  // prefixOf cuts this text with it.
  for (int32_t i = 0; i < s->length(); ++i) units.push_back(char16_t(s->unitAt(i)));
  return units;
}

String* stringOf(MethodEnv* env, const Units& units) { return env->core()->newStringFromUtf16(units); }

// String.split with a string delimiter: "" gives one empty part.
std::vector<Units> split(const Units& text, const Units& delimiter) {
  // Empty parts are kept, not dropped: "/a/b" split at "/" gives "", "a", "b", and "a//b" gives
  // "a", "", "b". normalized recognises a host path by its two leading empty parts, and
  // getRelativePath matches the empty first part as the root both paths share.
  std::vector<Units> parts;
  if (delimiter.empty()) {
    for (char16_t c : text) parts.emplace_back(1, c);
    return parts;
  }
  size_t start = 0;
  for (size_t at; (at = text.find(delimiter, start)) != Units::npos; start = at + delimiter.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// No parts and a single empty part both join to "", so the result alone does not tell how many
// parts there were.
Units join(const std::vector<Units>& parts, const Units& separator) {
  Units out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : Units()) + parts[i];
  return out;
}

bool isBackslash(const Units& separator) { return separator == u"\\"; }

// Equal but for the case of ASCII letters.
bool sameLetters(const Units& a, const Units& b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// One component walked into the result: "" and "." skipped, ".." removes
// the last part while the result is longer than the floor.
void walk(std::vector<Units>& result, const Units& part, size_t floor) {
  if (part.empty() || part == u".") return;
  if (part == u"..") {
    // At the floor a ".." is dropped without an error. With floor 0, "/a/../../b" becomes "/b":
    // the first ".." removes "a" and the second finds nothing to remove.
    if (result.size() > floor) result.pop_back();
    return;
  }
  result.push_back(part);
}

// normalizePath over text: the path's parts, then the components' (which
// never remove a part of the path when keepBase holds), joined in the
// platform's form; the separator for an empty result.
Units normalized(const Units& separator, Units path, const std::vector<Units>* components, bool keepBase) {
  const bool backslash = isBackslash(separator);
  // With a backslash separator the slashes of the path are turned first, because the split below
  // knows one separator only and would keep "a/b" as a single part.
  if (backslash)
    for (char16_t& c : path)
      if (c == u'/') c = u'\\';
  std::vector<Units> parts = split(path, separator);
  Units host, drive;
  bool hasHost = false, hasDrive = false;
  if (backslash) {
    // A host path starts with two separators, so its first two parts are empty and the third is
    // the host. The three are taken out before the walk, which keeps ".." from removing the host:
    // a path of host, share, "..", ".." ends at the host and not above it.
    if (parts.size() >= 3 && parts[0].empty() && parts[1].empty() && !parts[2].empty()) {
      host = parts[2];
      hasHost = true;
      parts.erase(parts.begin(), parts.begin() + 3);
    } else if (parts.size() >= 2 && !parts[0].empty() && parts[0].back() == u':') {
      // The drive is held apart for the same reason as the host. At least two parts are needed
      // here, so "C:" alone is not taken as a drive; it stays an ordinary part and gets its
      // separator in the last steps below.
      drive = parts[0];
      hasDrive = true;
      parts.erase(parts.begin());
    }
  }
  std::vector<Units> result;
  for (const Units& part : parts) walk(result, part, 0);
  // The floor is measured after the path's own parts are walked, so ".." inside the path still
  // works and only the components are held. For "/a/b" with components "..", "c" the result is
  // "/a/c" without keepBase and "/a/b/c" with it, where the floor is 2.
  const size_t floor = keepBase ? result.size() : 0;
  if (components)
    for (const Units& part : *components) walk(result, part, floor);
  const Units joined = join(result, separator);
  Units out;
  // Outside the backslash form the result gets a leading slash whatever the input was: "a/b" gives
  // "/a/b", and an empty result gives "/". In the backslash form a lone "C:" gains a trailing
  // separator, since the bare letter and colon would not name the drive's root, while a first part
  // with a colon and more parts after it is left as joined.
  if (!backslash) out = u"/" + joined;
  else if (hasHost) out = u"\\\\" + host + u"\\" + joined;
  else if (hasDrive) out = drive + u"\\" + joined;
  else if (!result.empty() && result[0].find(u':') == Units::npos) out = u"\\" + joined;
  else if (result.size() == 1 && result[0].find(u':') != 0) out = joined + u"\\";
  else out = joined;
  // Only the backslash form can arrive here empty, when there is no host, no drive and no part
  // left. Returning the separator means the result is empty only if the separator itself is, which
  // cachedPath relies on to recognise a filled cache.
  return out.empty() ? separator : out;
}

// pathHasPrefix: whole components only ('/a/bc' has no prefix '/a/b').
bool hasPrefix(const Units& path, const Units& prefix, const Units& separator) {
  if (path.size() < prefix.size()) return false;
  // Equal lengths are settled here because the last test reads the unit just after the prefix,
  // which exists only when the path is longer. The comparison is by exact units, so case counts.
  if (path.size() == prefix.size()) return path == prefix;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  // A prefix that already ends in the separator needs no further boundary. For the prefix "/" and
  // the path "/a", the unit after the prefix is "a", so the test below would answer false for a
  // file under the root.
  if (!prefix.empty() && separator.size() == 1 && prefix.back() == separator[0]) return true;
  return separator.size() == 1 && path[prefix.size()] == separator[0];
}

// A leading slash makes a path absolute on both kinds of platform. With a backslash separator a
// leading backslash or a colon at any position does so too, so "C:a" counts as absolute there and
// as relative elsewhere. Empty text is relative on both.
bool isRelative(const Units& path, const Units& separator) {
  bool relative = path.empty() || path[0] != u'/';
  if (!isBackslash(separator) || !relative) return relative;
  if (!path.empty() && path[0] == u'\\') return false;
  return path.find(u':') == Units::npos;
}

// ---- the class's statics and natives ----

// What a File body reaches on its class: the static slots and the private
// natives of the path, flags and redline.
class FileStatics {
 public:
  // The class itself for a static member, found by its global name for an
  // instance member.
  FileStatics(MethodEnv* env, ScriptObject* classObject) : m_env(env), m_class(classObject) {}
  explicit FileStatics(MethodEnv* env) : FileStatics(env, builtin::definitionByName(env, mn::File)) {}

  MethodEnv* env() const { return m_env; }
  ScriptObject* classObject() const { return m_class; }
  Atom slot(uint32_t id) const { return slotAtom(m_class, id); }
  uint32_t constant(uint32_t id) const { return atomToUint32(slot(id)); }
  Units separator() const { return unitsOf(stringOrNull(m_env, slot(slot::File_static__separator))); }

  // The error number is read from a static slot, not written in the code, so File_cinit must have
  // stored the constants before a member can raise with the right number.
  [[noreturn]] void raise(uint32_t type, uint32_t idSlot) const {
    throwErrorByName(m_env, type, constant(idSlot));
  }
  [[noreturn]] void invalidCall() const {
    raise(mn::IllegalOperationError, slot::File_static_kInvalidCallError);
  }
  [[noreturn]] void nullArgument() const { raise(mn::ArgumentError, slot::File_static_kNullPointerError); }
  [[noreturn]] void invalidArgument() const {
    raise(mn::ArgumentError, slot::File_static_kInvalidParamError);
  }

  String* nativePathOf(ScriptObject* file) const {
    return callBlockMethod<K::kString>(m_env, method::File_static__getNativePathFor, m_class, file);
  }
  uint32_t flagsOf(ScriptObject* file) const {
    return callBlockMethod<K::kUint>(m_env, method::File_static__getFlagsFor, m_class, file);
  }
  uint32_t redlineOf(ScriptObject* file) const {
    return callBlockMethod<K::kUint>(m_env, method::File_static__getRedlineFor, m_class, file);
  }
  // The file may be null where no single File is concerned: the systemCharset getter and the
  // nativePath setter pass null.
  void checkAccess(ScriptObject* file) const {
    callBlockMethod<K::kAtom>(m_env, method::File_static__checkAccessFor, m_class, file);
  }
  void checkPathAccess(ScriptObject* file) const {
    callBlockMethod<K::kAtom>(m_env, method::File_static__checkPathAccessFor, m_class, file);
  }
  // The flags are read from the native again on each call, so two tests in a row see a change made
  // between them.
  bool hasFlag(ScriptObject* file, uint32_t flagSlot) const {
    return (flagsOf(file) & constant(flagSlot)) != 0;
  }

  String* normalize(String* path, ArrayObject* components = nullptr, bool keepBase = false) const {
    return callBlockMethod<K::kString>(m_env, method::File_static_normalizePath, m_class, path, components,
                                       AotBool(keepBase));
  }
  bool prefixed(String* path, String* prefix) const {
    const Atom answer =
        callBlockMethod<K::kAtom>(m_env, method::File_static_pathHasPrefix, m_class, path, prefix);
    return atomToBoolean(answer);
  }
  // new File() without a path.
  ScriptObject* newFile() const { return constructByName(m_env, mn::File); }
  // The text goes through File_ctor, which accepts a URL as well as a native path and sends it to
  // the matching setter with its checks. getFile below differs: it stores the path as given, with
  // the flags and redline the caller chose, and so suits paths that are already normalised.
  ScriptObject* newFile(String* path) const { return constructByName(m_env, mn::File, path); }
  ScriptObject* getFile(String* path, uint32_t flags, uint32_t redline = 0) const {
    return callBlockMethod<K::kObject>(m_env, method::File_static_getFile, m_class, path, flags, redline);
  }
  ScriptObject* location(uint32_t getter) const {
    return callBlockMethod<K::kObject>(m_env, getter, m_class);
  }

 private:
  MethodEnv* m_env;
  ScriptObject* m_class;
};

// The Array of the parts as Strings.
ArrayObject* partsArray(MethodEnv* env, const std::vector<Units>& parts) {
  ArrayObject* list = env->toplevel()->arrayClass()->newArray(uint32_t(parts.size()));
  for (const Units& part : parts) {
    const Atom value = stringOf(env, part)->asAtom();
    list->push(&value, 1);
  }
  return list;
}

// A cached path: computed by make() while the cache is null or empty.
String* cachedPath(const FileStatics& f, uint32_t cacheSlot, String* (*make)(const FileStatics&)) {
  String* cached = stringOrNull(f.env(), f.slot(cacheSlot));
  // Both null and "" count as not yet computed. File_cinit stores null in the caches, so the first
  // read of each location does the work.
  if (cached && cached->length() > 0) return cached;
  String* made = make(f);
  // The slot is written only after make() has returned. If make() raises, the cache stays as it
  // was and the next read tries again.
  storeSlot(f.classObject(), cacheSlot, stringAtom(made));
  return made;
}

// A cache filled by normalizePath of one of the platform's folders.
template <uint32_t Native>
String* normalizedFolder(const FileStatics& f) {
  // The native's answer is normalised before it is cached, so later comparisons by whole
  // components see one form, without a trailing separator. A null answer raises in normalizePath.
  return f.normalize(callBlockMethod<K::kString>(f.env(), Native, f.classObject()));
}

// The protected location's path: the receiver's first redline characters.
Units prefixOf(const Units& path, uint32_t redline) {
  // The count is in UTF-16 units from the start of the path. For "/data/app/x" and a redline of 9
  // the prefix is "/data/app". A redline of 0 gives an empty prefix, which is no location at all,
  // so callers test for 0 before they compare.
  return path.substr(0, std::min<size_t>(redline, path.size()));
}

// The url getter of a File of a protected location: the scheme, then each
// component of its path below the location, percent-encoded.
String* locationUrl(const FileStatics& f, ScriptObject* self, uint32_t locationGetter, uint32_t scheme) {
  MethodEnv* env = f.env();
  // Reading the location has a side effect for application storage: its getter creates the folder
  // if that has not yet been done in this run, so reading a url can create it.
  ScriptObject* top = f.location(locationGetter);
  String* relative = callByName<K::kString>(env, mn::File_getRelativePath, top, self, AotBool(false));
  // Null means that the File is not below the location, or that its location flags differ from the
  // location's. There is no URL of this scheme for it then, so the call is refused. An empty
  // string is a valid answer and means the location itself.
  if (!relative) f.invalidCall();
  auto* owner = static_cast<ScriptObject*>(atomPtr(builtin::findStrict(env, mn::encodeURIComponent)));
  Units text;
  // getRelativePath joins with "/" on every platform, so the split is right whatever the separator
  // is. Each part is encoded alone, since encoding the whole would escape the slashes too: "my
  // file/a#b" becomes "/my%20file/a%23b". For the location itself the one empty part gives "/".
  for (const Units& part : split(unitsOf(relative), u"/")) {
    String* encoded = callByName<K::kString>(env, mn::encodeURIComponent, owner, stringOf(env, part));
    text += u"/" + unitsOf(encoded);
  }
  if (text.empty()) text = u"/";
  return stringOf(env, unitsOf(blockString(env, scheme)) + text);
}

}  // namespace

// ---- the class initializer ----

Atom Methods::File_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  auto regExp = [&](uint32_t pattern, uint32_t flags) {
    return constructByName(env, mn::RegExp, blockString(env, pattern), blockString(env, flags))->asAtom();
  };
  // These slots hold the error numbers that FileStatics::raise looks up. They come first, ahead of
  // the natives called below.
  storeSlot(self, slot::File_static_kInvalidCallError, core->uintToAtom(2037));
  storeSlot(self, slot::File_static_kNullPointerError, core->uintToAtom(2007));
  storeSlot(self, slot::File_static_kInvalidParamError, core->uintToAtom(2004));
  storeSlot(self, slot::File_static_kFileBadPathName, core->uintToAtom(3000));
  storeSlot(self, slot::File_static_kFileAccessDenied, core->intToAtom(3001));
  storeSlot(self, slot::File_static_kFileDoesNotExist, core->intToAtom(3003));
  storeSlot(self, slot::File_static__systemCharset,
            stringAtom(callBlockMethod<K::kString>(env, method::File_static_initSystemCharset, self)));
  storeSlot(self, slot::File_static__separator,
            stringAtom(callBlockMethod<K::kString>(env, method::File_static_initSeparator, self)));
  // The closure gets the class object as its scope, because closure_0 looks for the separator
  // through its scope. This has to follow the store of _separator: run earlier, the closure would
  // read a slot that is not yet filled and choose the wrong ending.
  const Atom scopes[] = {self->asAtom()};
  FunctionObject* lineEnding = builtin::closureOver(env, scopes, method::File_closure_0);
  constexpr AotTypeSignature kThisOnly = builtin::kSignature<AotTypeCode::kAny>;
  storeSlot(self, slot::File_static__lineEnding,
            aotCallValue(env, lineEnding, kThisOnly, aotValues<kThisOnly>(kNullObjectAtom).data()));
  // The values are separate bits, so they can be combined with "|" and tested one at a time.
  // Application storage and the application directory together are 16 | 64 = 80, the mask that
  // resolveComponents uses for its clamp.
  storeSlot(self, slot::File_static_kFilePermissionUpload, core->uintToAtom(1));
  storeSlot(self, slot::File_static_kFilePermissionProgrammatic, core->uintToAtom(8));
  storeSlot(self, slot::File_static_kFilePermissionLocalStore, core->uintToAtom(16));
  storeSlot(self, slot::File_static_kFilePermissionTemp, core->uintToAtom(32));
  storeSlot(self, slot::File_static_kFilePermissionAppResource, core->uintToAtom(64));
  storeSlot(self, slot::File_static_pathIsURL, regExp(str::kFilePathIsUrlPattern, str::kFileFlagsXi));
  // The one-element list is built once and shared by every read of the parent property.
  // resolveComponents and normalizePath only read it; code that changed it would change the parent
  // of every File.
  ArrayObject* parent = env->toplevel()->arrayClass()->newArray(1);
  const Atom up = blockString(env, str::kFileParentStep)->asAtom();
  parent->push(&up, 1);
  storeSlot(self, slot::File_static_parentComps, parent->asAtom());
  for (uint32_t cache : {slot::File_static_m_userDirectoryPath, slot::File_static_m_documentsDirectoryPath,
                         slot::File_static_m_desktopDirectoryPath, slot::File_static_m_appDataDirectoryPath,
                         slot::File_static_m_appStorageDirectoryPath})
    storeSlot(self, cache, kNullStringAtom);
  // True means the storage folder has still to be created; the applicationStorageDirectory getter
  // clears it.
  storeSlot(self, slot::File_static_ensureappStorageDir, kTrueAtom);
  storeSlot(self, slot::File_static_m_appResourceDirectoryPath, kNullStringAtom);
  storeSlot(self, slot::File_static_uriParts, regExp(str::kFileUriPartsPattern, str::kFileFlagsXi));
  storeSlot(self, slot::File_static_fileUrlLocalhostPrefix,
            regExp(str::kFileLocalhostPattern, str::kFileFlagsXi));
  storeSlot(self, slot::File_static_m_allSlashes, regExp(str::kFileSlashPattern, str::kFileFlagsG));
  storeSlot(self, slot::File_static_m_allBackSlashes, regExp(str::kFileBackSlashPattern, str::kFileFlagsG));
  return kAtomUndefined;
}

// The line ending: CR LF where the separator is one backslash, else LF. It
// runs inside the class initializer, so `separator` is found on the class
// object of its scope.
String* Methods::File_closure_0(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  const Atom holder = builtin::findStrict(env, mn::File_static_get_separator);
  String* separator = stringOrNull(env, builtin::getProperty(env, mn::File_static_get_separator, holder));
  return blockString(env, isBackslash(unitsOf(separator)) ? str::kFileCrLf : str::kFileLf);
}

// ---- construction and the platform's constants ----

Atom Methods::File_ctor(MethodEnv* env, ScriptObject* self, String* path) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // A null path leaves the File without any path. getFile and resolveComponents use this form to
  // get an empty File that setFileInfo then fills.
  if (!path) return kAtomUndefined;
  const FileStatics f(env);
  ScriptObject* pattern = atomObjectOrNull(f.slot(slot::File_static_pathIsURL));
  const Atom match = callByName<K::kAtom>(env, mn::exec, pattern, path);
  // The names are those of the properties, and assigning to them runs the setters. The text
  // therefore passes File_set_url or File_set_nativePath with their checks, and a bad one raises
  // from the constructor.
  const uint32_t setter = atomIsNullOrUndefined(match) ? mn::File_get_nativePath : mn::File_get_url;
  aotSetPropertyAtom(env, setter, self, path->asAtom());
  return kAtomUndefined;
}

String* Methods::File_static_get_separator(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stringOrNull(env, slotAtom(self, slot::File_static__separator));
}

String* Methods::File_static_get_lineEnding(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stringOrNull(env, slotAtom(self, slot::File_static__lineEnding));
}

String* Methods::File_static_get_systemCharset(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The charset is guarded by an access check with no File, while the separator and line ending
  // getters above have none.
  FileStatics(env, self).checkAccess(nullptr);
  return stringOrNull(env, slotAtom(self, slot::File_static__systemCharset));
}

// ---- the path machinery ----

AotBool Methods::File_static_pathIsRelative(MethodEnv* env, ScriptObject* self, String* path) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!path) aotThrowNullReceiver(env);
  return isRelative(unitsOf(path), FileStatics(env, self).separator());
}

Atom Methods::File_static_pathHasPrefix(MethodEnv* env, ScriptObject* self, String* path, String* prefix) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!path || !prefix) aotThrowNullReceiver(env);
  return booleanAtom(hasPrefix(unitsOf(path), unitsOf(prefix), FileStatics(env, self).separator()));
}

String* Methods::File_static_normalizePath(MethodEnv* env, ScriptObject* self, String* path,
                                           ArrayObject* components, AotBool keepBase) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!path) aotThrowNullReceiver(env);
  std::vector<Units> parts;
  // Each element is converted to a String first, so the array need not hold Strings. A null array
  // and an empty one give the same result: the path alone is normalised.
  if (components)
    for (uint32_t i = 0; i < components->getLength(); ++i)
      parts.push_back(unitsOf(atomToString(env->core(), components->getUintProperty(i))));
  const Units out =
      normalized(FileStatics(env, self).separator(), unitsOf(path), components ? &parts : nullptr, keepBase);
  return stringOf(env, out);
}

String* Methods::File_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
  const Atom text = aotCallSuperAlt(env, mn::File_toString, kSig, aotValues<kSig>(self).data());
  return stringOrNull(env, text);
}

ScriptObject* Methods::File_resolvePath(MethodEnv* env, ScriptObject* self, String* path) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  if (!path) f.nullArgument();
  const Units separator = f.separator();
  Units text = unitsOf(path);
  // An absolute path is not resolved against this File. It becomes a new File of its own and takes
  // over neither the receiver's flags nor its redline.
  if (!isRelative(text, separator)) return f.newFile(path);
  // Where the separator is a backslash both slashes are accepted in the argument, so "a\b/c" gives
  // three components. Elsewhere a backslash is an ordinary character of a name and has to stay.
  if (isBackslash(separator))
    for (char16_t& c : text)
      if (c == u'\\') c = u'/';
  // An empty argument gives one empty component, which the walk skips, so the result is a new File
  // with the same path.
  ArrayObject* components = partsArray(env, split(text, u"/"));
  return callBlockMethod<K::kObject>(env, method::File_resolveComponents, self, components,
                                     static_cast<ScriptObject*>(nullptr), AotBool(false));
}

String* Methods::File_getRelativePath(MethodEnv* env, ScriptObject* self, ScriptObject* ref,
                                      AotBool useParentSteps) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  if (!ref) f.nullArgument();
  // Both Files are checked before their flags or paths are read, so a refused File raises instead
  // of giving null.
  f.checkAccess(self);
  f.checkAccess(ref);
  // Two Files must agree on both location flags. A File of application storage and an ordinary
  // File have no relative path between them, even when their path texts would match.
  for (uint32_t flag :
       {slot::File_static_kFilePermissionLocalStore, slot::File_static_kFilePermissionAppResource})
    if (f.hasFlag(self, flag) != f.hasFlag(ref, flag)) return nullptr;
  const Units separator = f.separator();
  auto partsOf = [&](ScriptObject* file) {
    std::vector<Units> parts = split(unitsOf(f.nativePathOf(file)), separator);
    // A File without a path splits to one empty part, the same as the start of an absolute path
    // such as "/a". It is cleared so that it does not count as sharing the root.
    if (parts.size() == 1 && parts[0].empty()) parts.clear();
    return parts;
  };
  const std::vector<Units> from = partsOf(self);
  const std::vector<Units> to = partsOf(ref);
  // Without parent steps the receiver's parts must all lead the other path, which a shorter path
  // cannot satisfy.
  if (!useParentSteps && to.size() < from.size()) return nullptr;
  size_t same = 0;
  while (same < from.size() && same < to.size() && from[same] == to[same]) ++same;
  if (useParentSteps) {
    // Nothing in common means different roots, such as two drives, and no number of ".." steps
    // leads from one to the other.
    if (same < 1) return nullptr;
    // Some leading parts only name a host or a mount, and sharing less than that is treated as
    // different roots. A host path splits to "", "", host, so three equal parts are needed to
    // share the host. Likewise "/mnt/x" splits to "", "mnt", "x", so "/mnt/x" and "/mnt/y" share
    // two and give null.
    if (isBackslash(separator)) {
      if (same < 3 && from.size() >= 2 && from[0].empty() && from[1].empty()) return nullptr;
    } else if (same < 3 && from.size() >= 2 && from[0].empty() &&
               (from[1] == u"mnt" || from[1] == u"Volumes")) {
      return nullptr;
    }
  } else if (same != from.size()) {
    return nullptr;
  }
  // One ".." is written for each part of the receiver that is not shared, then the rest of the
  // other path follows. From "/a/b/c" to "/a/d" two parts are shared ("" and "a"), which leaves
  // two steps up and "d": "../../d". Equal paths give an empty string, not null.
  std::vector<Units> steps(from.size() - same, u"..");
  steps.insert(steps.end(), to.begin() + ptrdiff_t(same), to.end());
  return stringOf(env, join(steps, u"/"));
}

ScriptObject* Methods::File_resolveComponents(MethodEnv* env, ScriptObject* self, ArrayObject* components,
                                              ScriptObject* target, AotBool keepBase) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  // With no target a new File is made, as for resolvePath and the parent property. The url setter
  // passes itself as the target, so an existing File takes on the resolved path, flags and
  // redline.
  if (!target) target = f.newFile();
  String* own = f.nativePathOf(self);
  if (!own) f.invalidCall();
  String* path = f.normalize(own, components, keepBase);
  // Flags and redline are taken from the receiver, so a File resolved below a location still
  // belongs to it and keeps the location's own redline, not one as long as its new path.
  uint32_t redline = f.redlineOf(self);
  uint32_t flags = f.flagsOf(self);
  const Units prefix = prefixOf(unitsOf(own), redline);
  // A redline of 0 means there is no location to stay in. Otherwise, with "/data/app" and a
  // redline of 9, "../x" gives "/data/x", which is shorter than the prefix, and "../app2" gives
  // "/data/app2", where the unit after the prefix is "2" and not a separator. Both count as having
  // left the location.
  if (redline != 0 && !f.prefixed(path, stringOf(env, prefix))) {
    const uint32_t protectedAreas = f.constant(slot::File_static_kFilePermissionLocalStore) |
                                    f.constant(slot::File_static_kFilePermissionAppResource);
    if (flags & protectedAreas) {
      // The flags and redline stay as they were, so the clamped File is the location's top and
      // still belongs to it.
      path = stringOf(env, prefix);
    } else {
      // A File with a redline but neither protected flag may leave. The redline has to go together
      // with the location flag, because it counts units of the old path and would cut the new one
      // at a meaningless place.
      redline = 0;
      flags = f.constant(slot::File_static_kFilePermissionProgrammatic);
    }
  }
  callBlockMethod<K::kVoid>(env, method::File_setFileInfo, target, path, flags, redline);
  return target;
}

ScriptObject* Methods::File_get_parent(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  auto* steps = static_cast<ArrayObject*>(atomObjectOrNull(f.slot(slot::File_static_parentComps)));
  ScriptObject* up = callBlockMethod<K::kObject>(env, method::File_resolveComponents, self, steps,
                                                 static_cast<ScriptObject*>(nullptr), AotBool(false));
  // At a root, or at the top of a clamped location, the step up leads back to the same path. That
  // equality is the only sign that there is no parent, so both paths are compared by text and the
  // answer is null.
  String* upPath = f.nativePathOf(up);
  String* own = f.nativePathOf(self);
  if (upPath == own || (upPath && own && upPath->equals(own))) return nullptr;
  return up;
}

String* Methods::File_get_nativePath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  f.checkPathAccess(self);
  return f.nativePathOf(self);
}

void Methods::File_set_nativePath(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  // Access is checked before the value is looked at, so a refused caller gets the access error
  // even for a null or relative path. No File is passed, since the path this File holds is about
  // to be replaced.
  f.checkAccess(nullptr);
  if (!value) f.nullArgument();
  if (value->length() == 0 || isRelative(unitsOf(value), f.separator())) f.invalidArgument();
  // Assigning a native path cuts any tie to a location: the flags become the programmatic bit
  // alone and the redline 0. A path inside application storage that is assigned here is therefore
  // an ordinary File.
  callBlockMethod<K::kVoid>(env, method::File__setFileInfo, self, f.normalize(value),
                            f.constant(slot::File_static_kFilePermissionProgrammatic), uint32_t(0));
}

void Methods::File_canonicalize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  f.checkPathAccess(self);
  String* canonical = callBlockMethod<K::kString>(env, method::File__getCanonicalPath, self);
  String* path = f.normalize(canonical);
  uint32_t redline = f.redlineOf(self);
  uint32_t flags = f.flagsOf(self);
  if (redline != 0 && !f.prefixed(path, stringOf(env, prefixOf(unitsOf(canonical), redline)))) {
    redline = 0;
    flags = f.constant(slot::File_static_kFilePermissionProgrammatic);
  }
  // This writes through the native itself and not through setFileInfo, so a redline of 0 is stored
  // as 0 and no flag is added.
  callBlockMethod<K::kVoid>(env, method::File__setFileInfo, self, path, flags, redline);
}

String* Methods::File_get_url(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  f.checkAccess(self);
  // The location flags are tested before any path is turned into a URL, so a File of a location
  // shows its own scheme and not its native path. The flag decides, not the path: an ordinary File
  // that points into the same folder gets a "file" URL.
  if (f.hasFlag(self, slot::File_static_kFilePermissionLocalStore))
    return locationUrl(f, self, method::File_static_get_applicationStorageDirectory,
                       str::kFileAppStorageUrlPrefix);
  if (f.hasFlag(self, slot::File_static_kFilePermissionAppResource))
    return locationUrl(f, self, method::File_static_get_applicationDirectory, str::kFileAppUrlPrefix);
  String* url = callBlockMethod<K::kString>(env, method::File_static_urlFromPath, f.classObject(),
                                            f.nativePathOf(self));
  // The bare prefix has no path after it, so this one value is replaced by the root's form.
  if (url && url->equals(blockString(env, str::kFileUrlPrefix))) return blockString(env, str::kFileUrlRoot);
  // fileUrlLocalhostPrefix's match: "file://localhost/" in any case, at the start.
  const Units text = unitsOf(url);
  // Only the matched start is replaced. The slash belongs to the compared text, so a host whose
  // name merely begins with "localhost" does not match.
  const Units localhost = unitsOf(blockString(env, str::kFileUrlAuthority)) +
                          unitsOf(blockString(env, str::kFileLocalhost)) + u"/";
  if (text.size() < localhost.size() || !sameLetters(text.substr(0, localhost.size()), localhost)) return url;
  return stringOf(env, unitsOf(blockString(env, str::kFileUrlRoot)) + text.substr(localhost.size()));
}

void Methods::File_set_url(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  ScriptObject* uriParts = atomObjectOrNull(f.slot(slot::File_static_uriParts));
  const Atom match = callByName<K::kAtom>(env, mn::exec, uriParts, value);
  // A text that the pattern does not match is an invalid argument. Of the groups of a match, the
  // code below uses 2 as the scheme, 4 as the authority and 5 as the path.
  if (atomIsNullOrUndefined(match)) f.invalidArgument();
  auto* groups = static_cast<ScriptObject*>(atomPtr(match));
  auto group = [&](uint32_t i) { return groups->getUintProperty(i); };
  String* scheme = stringOrNull(env, group(2));
  if (!scheme || scheme->length() == 0) f.invalidArgument();
  scheme = scheme->toLowerCase();
  String* authority = stringOrNull(env, group(4));
  // A missing authority, an empty one and the localhost text are accepted. The test comes before
  // the scheme is looked at, so it applies to all three schemes alike.
  if (authority && authority->length() > 0 && !authority->equals(blockString(env, str::kFileLocalhost)))
    f.invalidArgument();
  String* path = atomToString(env->core(), group(5));
  // The path must start with a slash, which refuses forms such as "file:a". The length is tested
  // first, because an empty path has no unit to read.
  if (path->length() == 0 || path->unitAt(0) != u'/') f.invalidArgument();
  if (scheme->equals(blockString(env, str::kFileSchemeFile))) {
    // The URL is put together again from the authority prefix and the path, which drops a
    // localhost authority before the native sees it. The result then goes through the nativePath
    // setter and gets its checks, its normalisation and its plain flags.
    String* fileUrl = String::concat(blockString(env, str::kFileUrlAuthority), path);
    String* native =
        callBlockMethod<K::kString>(env, method::File_static_pathFromUrl, f.classObject(), fileUrl);
    aotSetPropertyAtom(env, mn::File_get_nativePath, self, stringAtom(native));
    return;
  }
  uint32_t location = 0;
  if (scheme->equals(blockString(env, str::kFileSchemeAppStorage)))
    location = method::File_static_get_applicationStorageDirectory;
  else if (scheme->equals(blockString(env, str::kFileSchemeApp)))
    location = method::File_static_get_applicationDirectory;
  else f.invalidArgument();
  // Decoded before the split: an escaped separator is a separator, and
  // keepBase holds every ".." below the location's top.
  auto* owner = static_cast<ScriptObject*>(atomPtr(builtin::findStrict(env, mn::decodeURIComponent)));
  String* decoded = callByName<K::kString>(env, mn::decodeURIComponent, owner, path);
  ArrayObject* components = partsArray(env, split(unitsOf(decoded), u"/"));
  // The location's File is the receiver and this File the target, so this File takes the flags and
  // redline of the location as well as the path. The leading slash of the URL path gives an empty
  // first component, which the walk skips.
  callBlockMethod<K::kObject>(env, method::File_resolveComponents, f.location(location), components, self,
                              AotBool(true));
}

// ---- standard locations ----

String* Methods::File_static_get_userDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(FileStatics(env, self), slot::File_static_m_userDirectoryPath,
                    normalizedFolder<method::File_static_initUserDir>);
}

String* Methods::File_static_get_documentsDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(FileStatics(env, self), slot::File_static_m_documentsDirectoryPath,
                    normalizedFolder<method::File_static_initDocumentsDir>);
}

String* Methods::File_static_get_desktopDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(FileStatics(env, self), slot::File_static_m_desktopDirectoryPath,
                    normalizedFolder<method::File_static_initDesktopDir>);
}

String* Methods::File_static_get_appResourceDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(FileStatics(env, self), slot::File_static_m_appResourceDirectoryPath,
                    normalizedFolder<method::File_static_initAppResourceDir>);
}

// The application-data root, then the application id with "." and the
// publisher id when there is one (the publisher id read first).
String* Methods::File_static_get_appDataDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(
      FileStatics(env, self), slot::File_static_m_appDataDirectoryPath, [](const FileStatics& f) {
        MethodEnv* e = f.env();
        ScriptObject* c = f.classObject();
        String* publisher = callBlockMethod<K::kString>(e, method::File_static__getPubId, c);
        // For the root "/d", the id "app" and the publisher "p1" the text is "/d/app.p1". A root
        // that already ends in a separator does no harm, since normalising drops the empty part
        // between the two.
        Units path = unitsOf(callBlockMethod<K::kString>(e, method::File_static_initAppDataDirRoot, c)) +
                     f.separator() +
                     unitsOf(callBlockMethod<K::kString>(e, method::File_static__getAppId, c));
        // Null and empty both mean no publisher. The dot is added only together with the id, so
        // the folder's name does not end in a stray dot.
        if (publisher && publisher->length() > 0) path += u"." + unitsOf(publisher);
        return f.normalize(stringOf(e, path));
      });
}

String* Methods::File_static_get_appStorageDirectoryPath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cachedPath(
      FileStatics(env, self), slot::File_static_m_appStorageDirectoryPath, [](const FileStatics& f) {
        MethodEnv* e = f.env();
        // This goes through the getter and not the slot, so the first read of the storage path
        // also fills the application-data cache. Read directly, the slot could still be null.
        String* data =
            callBlockMethod<K::kString>(e, method::File_static_get_appDataDirectoryPath, f.classObject());
        const Units path = unitsOf(data) + f.separator() + unitsOf(blockString(e, str::kFileLocalStore));
        return f.normalize(stringOf(e, path));
      });
}

namespace {

// Only the path text is cached; each call builds a new File. A caller that assigns another path to
// the File it got does not change what the next caller receives.
ScriptObject* locationFile(MethodEnv* env, ScriptObject* self, uint32_t pathGetter, uint32_t flagSlot) {
  const FileStatics f(env, self);
  String* path = callBlockMethod<K::kString>(env, pathGetter, self);
  // A flagSlot of 0 stands for no location flag. setFileInfo then leaves the redline at 0, so
  // Files resolved from the user, documents and desktop directories can climb above them.
  return f.getFile(path, flagSlot ? f.constant(flagSlot) : 0);
}

}  // namespace

ScriptObject* Methods::File_static_get_userDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return locationFile(env, self, method::File_static_get_userDirectoryPath, 0);
}

ScriptObject* Methods::File_static_get_documentsDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return locationFile(env, self, method::File_static_get_documentsDirectoryPath, 0);
}

ScriptObject* Methods::File_static_get_desktopDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return locationFile(env, self, method::File_static_get_desktopDirectoryPath, 0);
}

// Made once per run: the folder is created on the first read that succeeds.
ScriptObject* Methods::File_static_get_applicationStorageDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* made = locationFile(env, self, method::File_static_get_appStorageDirectoryPath,
                                    slot::File_static_kFilePermissionLocalStore);
  // The flag is cleared only after createDirectory has returned. If that call raises, the flag
  // stays true and the next read tries again; cleared first, a failure would leave the folder
  // missing for the rest of the run.
  if (atomToBoolean(slotAtom(self, slot::File_static_ensureappStorageDir))) {
    callByName<K::kVoid>(env, mn::File_createDirectory, made);
    storeSlot(self, slot::File_static_ensureappStorageDir, kFalseAtom);
  }
  return made;
}

ScriptObject* Methods::File_static_get_applicationDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return locationFile(env, self, method::File_static_get_appResourceDirectoryPath,
                      slot::File_static_kFilePermissionAppResource);
}

ScriptObject* Methods::File_static_getFile(MethodEnv* env, ScriptObject* self, String* path, uint32_t flags,
                                           uint32_t redline) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The File is made without a path, so the constructor runs neither its URL test nor a setter,
  // and the flags and redline of the arguments are the ones that setFileInfo works from.
  ScriptObject* made = FileStatics(env, self).newFile();
  callBlockMethod<K::kVoid>(env, method::File_setFileInfo, made, path, flags, redline);
  return made;
}

ScriptObject* Methods::File_static_createTempFile(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env, self);
  // The native's path goes through the constructor like one given by a script, with the same URL
  // test and setter checks.
  return f.newFile(callBlockMethod<K::kString>(env, method::File_static__createTempFile, self));
}

ScriptObject* Methods::File_static_createTempDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env, self);
  return f.newFile(callBlockMethod<K::kString>(env, method::File_static__createTempDirectory, self));
}

void Methods::File_setFileInfo(MethodEnv* env, ScriptObject* self, String* path, uint32_t flags,
                               uint32_t redline) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  // The mask of the flags that mark a location: 16 | 64 | 32 = 112.
  const uint32_t located = f.constant(slot::File_static_kFilePermissionLocalStore) |
                           f.constant(slot::File_static_kFilePermissionAppResource) |
                           f.constant(slot::File_static_kFilePermissionTemp);
  // A location flag with no redline means that this path is itself the top of the location, so its
  // whole length becomes the redline: 9 for "/data/app". A File further down must come with its
  // location's redline, or its own path would be taken as the top.
  if ((flags & located) && redline == 0) {
    if (!path) aotThrowNullReceiver(env);
    redline = uint32_t(path->length());
  }
  // The programmatic bit is added to whatever was passed, so application storage is stored as 8 |
  // 16 = 24, and the user directory, which passes 0, as 8.
  callBlockMethod<K::kVoid>(env, method::File__setFileInfo, self, path,
                            f.constant(slot::File_static_kFilePermissionProgrammatic) | flags, redline);
}

ScriptObject* Methods::File_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  String* path = f.nativePathOf(self);
  // A File without a path is cloned as an empty File. Its flags and redline are not copied.
  if (!path || path->length() == 0) return f.newFile();
  // The redline has to be passed along. For "/data/app/x" of application storage it is 9; with 0,
  // setFileInfo would take the full length 11, and the clone could not resolve ".." up to
  // "/data/app" as the original can.
  return f.getFile(path, f.flagsOf(self), f.redlineOf(self));
}

// ---- queries and operations over the natives ----

AotBool Methods::File_get_exists(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // None of the class's access checks is called here, unlike in the downloaded getter. The same
  // holds for the four queries below and for cancel: the native's answer or error is passed on as
  // it is.
  return callBlockMethod<K::kBoolean>(env, method::File__exists, self);
}

AotBool Methods::File_get_isHidden(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kBoolean>(env, method::File__isHidden, self);
}

AotBool Methods::File_get_isDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kBoolean>(env, method::File__isDirectory, self);
}

AotBool Methods::File_get_isPackage(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kBoolean>(env, method::File__isPackage, self);
}

AotBool Methods::File_get_isSymbolicLink(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kBoolean>(env, method::File__isSymbolicLink, self);
}

void Methods::File_cancel(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::File__cancel, self);
}

// Refuses a file of the application directory before any check; the native
// at the end opens nothing on this platform and raises its IOError.
void Methods::File_openWithDefaultApplication(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  // The order of the tests decides which error is raised. A missing file of the application
  // directory gives 3000 and not 3003, since existence is asked last, and the access check runs
  // before the file's type or existence is revealed.
  if (callBlockMethod<K::kBoolean>(env, method::File__isInApplicationStorageDirectory, self))
    f.raise(mn::IllegalOperationError, slot::File_static_kFileBadPathName);
  f.checkAccess(self);
  if (callBlockMethod<K::kBoolean>(env, method::File__isBlackListed, self))
    f.raise(mn::IllegalOperationError, slot::File_static_kFileAccessDenied);
  if (!aotGetPropertyBoolean(env, mn::File_get_exists, self))
    f.raise(mn::IOError, slot::File_static_kFileDoesNotExist);
  callBlockMethod<K::kVoid>(env, method::File__openWithDefaultApplication, self);
}

// Despite its name: whether the file lies in the application directory. A
// File without a path lies nowhere, so openWithDefaultApplication goes on to
// the access check and its IllegalOperationError 2037.
AotBool Methods::File__isInApplicationStorageDirectory(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileStatics f(env);
  String* path = f.nativePathOf(self);
  // pathHasPrefix raises on a null path, so a File without one has to be answered here.
  if (!path) return false;
  String* directory =
      callBlockMethod<K::kString>(env, method::File_static_get_appResourceDirectoryPath, f.classObject());
  // The File's path is compared with the directory and its flags are not read, so an ordinary File
  // that points into the application directory is found as well. The directory itself also counts
  // as inside.
  return f.prefixed(path, directory);
}

AotBool Methods::File_get_downloaded(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Access is checked before the native is called, in the setter below too, so a refused File
  // raises before its status is read or changed.
  FileStatics(env).checkAccess(self);
  return callBlockMethod<K::kBoolean>(env, method::File__getDownloadedStatus, self);
}

void Methods::File_set_downloaded(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  FileStatics(env).checkAccess(self);
  callBlockMethod<K::kVoid>(env, method::File__setDownloadedStatus, self, value);
}

}  // namespace velmora::abc::player
