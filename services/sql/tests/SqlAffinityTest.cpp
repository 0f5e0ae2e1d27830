// The dialect's affinity scan and the stock engine's, the stock scan held
// against the engine itself (typeof of a stored text in a column of each
// declared type).
#include "services/sql/SqlAffinity.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace services::sql {
namespace {

TEST(SqlAffinity, DeclaredTypesSelectTheDialectsAffinities) {
  struct Case {
    std::u16string_view type;
    SqlAffinity affinity;
  };
  const Case cases[] = {
      {u"XMLLIST", SqlAffinity::XmlList}, {u"XML", SqlAffinity::Xml},
      {u"DATETIME", SqlAffinity::Date},   {u"DATE", SqlAffinity::Date},
      {u"UINT", SqlAffinity::Integer},    {u"POINT", SqlAffinity::Integer},
      {u"STRING", SqlAffinity::Text},     {u"BOOLEAN", SqlAffinity::Boolean},
      {u"OBJECT", SqlAffinity::Object},   {u"NONE", SqlAffinity::None},
      {u"BLOB", SqlAffinity::None},       {u"VARCHAR(20)", SqlAffinity::Text},
      {u"DOUBLE", SqlAffinity::Real},     {u"FLOAT", SqlAffinity::Real},
      {u"NUMERIC", SqlAffinity::Numeric}, {u"", SqlAffinity::None},
      {u"integer", SqlAffinity::Integer}, {u"DATE REAL", SqlAffinity::Date},
      {u"REAL DATE", SqlAffinity::Real},  {u"CLOB", SqlAffinity::Text},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dialectAffinity(c.type), c.affinity) << std::string(c.type.begin(), c.type.end());
}

// The stock scan against the engine: the storage class a text '12.0' and a
// blob-free text 'abc' get in a column of the type.
TEST(SqlAffinity, StockScanAgreesWithTheEngine) {
  const char* const types[] = {"INT",     "TEXT",     "BLOB",     "REAL",   "NUMERIC", "STRING",
                               "DATE",    "BOOLEAN",  "XML",      "OBJECT", "DOUBLE",  "FLOATING POINT",
                               "CHARINT", "BLOBREAL", "REALBLOB", "NONE",   ""};
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  for (const char* type : types) {
    const std::string sql = std::string("DROP TABLE IF EXISTS t; CREATE TABLE t (c ") + type +
                            "); INSERT INTO t VALUES ('12.0');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << type;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT typeof(c) FROM t", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    const std::u16string type16(type, type + std::char_traits<char>::length(type));
    const SqlAffinity stock = stockAffinity(type16);
    const char* expected = stock == SqlAffinity::Text || stock == SqlAffinity::None ? "text"
                           : stock == SqlAffinity::Real                             ? "real"
                                                                                    : "integer";
    EXPECT_EQ(stored, expected) << type;
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace services::sql
