// The player's sample-access records by URL (see UrlRecordTable.h).
#include "net/media/stream/UrlRecordTable.h"

namespace net {

// Expired entries are erased before the lookup, so an entry that is found still has a holder when
// it is locked, and a dead record's URL gets a fresh record.
std::shared_ptr<media::SampleAccessRecord> UrlRecordTable::findOrAdd(std::string_view url) {
  std::erase_if(m_records, [](const auto& entry) { return entry.second.expired(); });
  auto found = m_records.find(url);
  if (found != m_records.end()) return found->second.lock();
  auto record = std::make_shared<media::SampleAccessRecord>(std::string(url));
  m_records.emplace(std::string(url), record);
  return record;
}

}  // namespace net
