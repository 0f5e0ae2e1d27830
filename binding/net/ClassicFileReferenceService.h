// ClassicFileReferenceService: the player's file references as the classic
// FileReference natives see them (player::ClassicFileReferences). Each
// classic object gets a record of the player's manager that its object owns
// and whose reports go to the object's handlers; the service reads the
// player's settings and user-action state, resolves and checks upload URLs
// for the running code, and reads sizes and dates through the player's file
// manager.
//
// Invariant: a record number is the record's address, valid from
// createRecord until releaseRecord (the classic object's release). Main
// thread only.
#pragma once

#include <functional>
#include <memory>

#include "player/core/ClassicFileReferences.h"
#include "player/core/PlayerParts.h"

namespace velmora {

class FileReference;

class ClassicFileReferenceService final : public player::ClassicFileReferences {
 public:
  // The record's view of the classic object given to createRecord.
  using ObjectFactory = std::function<std::unique_ptr<player::ClassicFileObject>(gc::RCObject*)>;
  // The multiple browse's view of the FileReferenceList object.
  using ListFactory = std::function<std::unique_ptr<player::ClassicFileList>(gc::RCObject*)>;

  ClassicFileReferenceService(const player::PlayerParts& parts, ObjectFactory objects, ListFactory lists)
      : m_parts(parts), m_objects(std::move(objects)), m_lists(std::move(lists)) {}

  uintptr_t createRecord(gc::RCObject* object) override;
  void releaseRecord(uintptr_t record) override;
  player::ClassicFileSettings settings(uintptr_t record) override;
  bool browse(uintptr_t record, const std::vector<player::FileFilterEntry>* filters) override;
  bool browseMultiple(gc::RCObject* list, const std::vector<player::FileFilterEntry>* filters) override;
  bool mayUpload(uintptr_t record) override;
  bool upload(uintptr_t record, const std::string& url, const std::string& fieldName,
              bool testUpload) override;
  bool download(uintptr_t record, const std::string& url, const std::string* name) override;
  void cancel(uintptr_t record) override;
  player::ClassicFileInfo info(uintptr_t record) override;
  void setPostData(uintptr_t record, const std::string& text) override;

 private:
  player::PlayerParts m_parts;
  ObjectFactory m_objects;
  ListFactory m_lists;
};

}  // namespace velmora
