// UrlRecordTable: one player's sample-access records, one for each resolved
// URL whose streams play sound. The channels of streams of the same URL
// share its record, so a permission that one stream's server sets holds for
// the sound of every stream of that URL.
//
// The table does not keep a record alive: the channels do. A record no
// channel holds any longer goes the next time the table is asked, so the
// table holds no more records than there are URLs with a channel.
// Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "media/mix/SampleAccessRecord.h"

namespace net {

class UrlRecordTable {
 public:
  // The record of the URL, made (denied) when the URL has none.
  std::shared_ptr<media::SampleAccessRecord> findOrAdd(std::string_view url);
  // The URLs with a record (some may be unheld until the next findOrAdd).
  size_t size() const { return m_records.size(); }

 private:
  std::map<std::string, std::weak_ptr<media::SampleAccessRecord>, std::less<>> m_records;
};

}  // namespace net
