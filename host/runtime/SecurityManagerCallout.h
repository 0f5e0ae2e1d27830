// The runtime's answers to the player's script core (the assembly's
// RuntimeCallout): which permissions the running code's sandbox grants,
// what the runtime records of the application (id, publisher id, its
// directory) and what its "app:" and "app-storage:" URLs stand for; beside
// it the identity checks and the hash service of application ids.
//
// Invariants: a URL translation never leaves its folder: the path is
// normalised as the File class does, with the folder as a floor that ".."
// does not climb above; an id the checks refuse is never recorded, so no
// storage path is built from it. Main thread only, inside a core entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/assembly/RuntimeCallout.h"

class CoreFileManager;

namespace runtime {

// ---- permissions ----
// Whether the sandbox (its type name: "remote" ... "application") grants
// the permission: the runtime sandbox every one, the application sandbox
// the file, network, HTML, window and screen ones (whole names, exactly),
// every other sandbox none.
bool sandboxGrants(std::string_view sandbox, std::string_view permission);

// ---- identity checks and the hash service ----
// Not empty, at most 212 bytes, ASCII letters, digits, "." and "-" only.
bool isValidApplicationId(const char* id);
// Null or empty, or exactly 40 upper-case hexadecimal digits and ".1".
bool isValidPublisherId(const char* id);
// The hash service: -1 for an invalid application id, -2 for an invalid
// publisher id, -4 (computing) for an empty buffer; this platform has no
// service, so valid ids answer -3.
int32_t applicationHashSize(const char* applicationId, const char* publisherId);
int32_t computeApplicationHashBytes(const char* applicationId, const char* publisherId, uint8_t* buffer,
                                    size_t size);
// The hash as text, or none (either id missing, or the service refuses).
std::optional<std::string> applicationHashString(const std::optional<std::string>& applicationId,
                                                 const std::optional<std::string>& publisherId);

// ---- application URLs ----
// Whether the URL begins with "app:/" or "app-storage:/", in any case.
bool matchesAppUrlPattern(std::string_view url);
// An application URL as the File class reads it: the folder it names and
// the path's components below that folder, normalised with the folder as
// the floor. None for any URL the File class refuses (no scheme, an
// authority other than "localhost", a path not starting with "/", a bad
// escape) or whose scheme is neither "app" nor "app-storage", and for a
// component holding a NUL.
struct AppUrl {
  bool storage = false;  // "app-storage:" (else "app:")
  std::vector<std::string> components;
};
std::optional<AppUrl> parseAppUrl(std::string_view url);
// The URL as the File class writes it back: the scheme, then "/" and each
// component percent-encoded (as encodeURIComponent does), or "/" alone.
std::string appUrlText(const AppUrl& url);
// The relative URL resolved against an application URL: none when the
// base is none or no application URL, or the relative URL holds a ":"; a
// leading "/" replaces the base's path, anything else its last component;
// the query of the relative URL is kept.
std::optional<std::string> resolveAppUrl(std::string_view relative, const std::optional<std::string>& base);

// The folders the runtime's URLs stand for, and what it records of the
// application.
struct ApplicationRecords {
  std::string applicationDirectory;             // native path of "app:/"
  std::optional<std::string> storageDirectory;  // native path of "app-storage:/", none without a base
  std::optional<std::string> applicationId;     // valid ids only
  std::optional<std::string> publisherId;       // valid ids only
  std::string version;
  std::optional<std::string> descriptor;  // the descriptor's XML document
};

class SecurityManagerCallout final : public host::RuntimeCallout {
 public:
  // records and files outlive the callout; files turns native paths into
  // file URLs (none: no URL is translated).
  SecurityManagerCallout(const ApplicationRecords& records, CoreFileManager* files)
      : m_records(records), m_files(files) {}

  void checkPermission(velmora::PlayerAvmCore& core, velmora::PlayerToplevel* toplevel,
                       const char* capability) override;
  std::optional<std::string> runtimeRecord(velmora::PlayerAvmCore& core,
                                           velmora::PlayerCoreOperations::RuntimeRecord which) override;
  // An application URL to the file URL it stands for; a relative URL
  // against an application base is resolved first.
  std::optional<std::string> mapRuntimeUrl(velmora::PlayerAvmCore& core, const char* url,
                                           const char* base) override;

  std::optional<std::string> resolveUrlFirst(const char* url, const char* base) override;
  std::optional<std::string> rewriteNavigationUrl(const char* url) override {
    return appUrlToFileUrl(url ? url : "");
  }

  void setFileManager(CoreFileManager* files) { m_files = files; }
  // mapRuntimeUrl's answer: the URL (or the URL relative to the base) as
  // the file URL it stands for, or none.
  std::optional<std::string> mapUrl(std::string_view url, std::string_view base) const;
  // The file URL of an application URL, or none.
  std::optional<std::string> appUrlToFileUrl(std::string_view url) const;
  std::optional<std::string> computeApplicationHash() const {
    return applicationHashString(m_records.applicationId, m_records.publisherId);
  }

 private:
  const ApplicationRecords& m_records;
  CoreFileManager* m_files;
};

}  // namespace runtime
