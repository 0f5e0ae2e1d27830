// ClassicFileReferences: what the classic FileReference and
// FileReferenceList natives ask of the player's file references. The
// natives read their arguments, parse type lists and shape results; the
// service owns the records (one per classic object, named by an opaque
// number), the settings, the security questions and the dialogs, and
// reports every outcome to the classic object's handlers itself.
//
// Invariant: a record number is valid from createRecord until
// releaseRecord; the service answers "nothing" (false, empty) for 0 and
// never throws. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "player/core/FileDialogs.h"

namespace gc {
class RCObject;
}

namespace player {

class SecurityContext;

// One argument of a classic handler call after the object itself: a number
// or a text.
using ClassicHandlerArgument = std::variant<double, std::string>;

// The classic object of a classic file reference as its record sees it:
// whether it still exists, its security context, and its handlers, each
// called with the object as first argument (a missing handler does
// nothing). Held by the record; main thread only.
class ClassicFileObject {
 public:
  virtual ~ClassicFileObject() = default;
  virtual bool alive() = 0;
  // Held (counted) while pinned, so an upload or browse outlives the
  // script's last reference.
  virtual void setPinned(bool pinned) = 0;
  virtual SecurityContext* securityContext() = 0;
  virtual void callHandler(const char* name, const std::vector<ClassicHandlerArgument>& args) = 0;
};

// The classic FileReferenceList object of a multiple browse: its handlers
// ("onSelect", "onCancel") and the classic file references its "fileList"
// gets, one per chosen file.
class ClassicFileList : public ClassicFileObject {
 public:
  // A new classic FileReference object appended to "fileList"; its record
  // number at the service, 0 when none was made (no "fileList", no class).
  virtual uintptr_t appendNewEntry() = 0;
};

// The player's settings for the running code as they bear on a record.
struct ClassicFileSettings {
  bool disabled = false;          // file references are switched off
  bool downloadsBlocked = false;  // for the record's content URL
  bool uploadsBlocked = false;
  bool networkingNone = false;  // the player's networking permission is "none"
  bool userAction = false;      // the user action test passes
};

// What a record knows of its file; unset members are unknown.
struct ClassicFileInfo {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<double> size;
  std::optional<double> modified;  // milliseconds since 1970
  std::optional<double> created;
  std::optional<std::string> creator;
  std::optional<std::string> postData;
};

class ClassicFileReferences {
 public:
  virtual ~ClassicFileReferences() = default;
  // A new record for the classic object (held weakly); 0 when none can be
  // made (no manager).
  virtual uintptr_t createRecord(gc::RCObject* object) = 0;
  // The object is gone: its record goes, whatever runs on it stops.
  virtual void releaseRecord(uintptr_t record) = 0;
  virtual ClassicFileSettings settings(uintptr_t record) = 0;
  // The browse of one file; filters null: none given.
  virtual bool browse(uintptr_t record, const std::vector<FileFilterEntry>* filters) = 0;
  // The browse of several files for the list object, whose "fileList" the
  // records' new classic objects fill.
  virtual bool browseMultiple(gc::RCObject* list, const std::vector<FileFilterEntry>* filters) = 0;
  // A file was chosen in an open dialog or is an application file.
  virtual bool mayUpload(uintptr_t record) = 0;
  // The URL resolved against the running code, checked, then the upload's
  // security decision; true when the upload was handed to it. A bad URL
  // reports "onIOError", a refused one "onSecurityError".
  virtual bool upload(uintptr_t record, const std::string& url, const std::string& fieldName,
                      bool testUpload) = 0;
  // The download of the URL with the proposed name (null: none given);
  // true when a download browse started.
  virtual bool download(uintptr_t record, const std::string& url, const std::string* name) = 0;
  virtual void cancel(uintptr_t record) = 0;
  virtual ClassicFileInfo info(uintptr_t record) = 0;
  virtual void setPostData(uintptr_t record, const std::string& text) = 0;
};

}  // namespace player
