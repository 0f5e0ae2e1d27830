// The column affinities of the system's SQL dialect: the stock engine's
// five and five more (DATE, BOOLEAN, OBJECT, XML, XMLLIST), with their
// one-character codes, the rule that finds a declared type's affinity, and
// the stock type that stores each one in an unmodified engine.
//
// Invariant: `stockTypeFor(a)` is a type whose stock affinity keeps values of
// affinity `a` as the dialect stores them (a DATE as a REAL Julian day, the
// untyped kinds as written), so a database file reads the same in any engine.
#pragma once

#include <string_view>

namespace services::sql {

enum class SqlAffinity : char {
  Text = 'a',
  None = 'b',
  Numeric = 'c',
  Integer = 'd',
  Real = 'e',
  Date = 'f',
  Boolean = 'g',
  Object = 'h',
  Xml = 'A',
  XmlList = 'B',
};

// The dialect's affinity of a declared type (the rolling four-character key
// scan: "XMLLIST" is XMLLIST, "DATETIME" DATE, "UINT" and "POINT" INTEGER,
// "STRING" TEXT, "BOOLEAN" BOOLEAN; anything else unmatched is NUMERIC). No
// declared type at all is NONE: such a column converts nothing.
SqlAffinity dialectAffinity(std::u16string_view declaredType);

// The unmodified engine's affinity of a declared type, as one of Text, None,
// Numeric, Integer and Real (None without a declared type).
SqlAffinity stockAffinity(std::u16string_view declaredType);

// The declared type written into the stored schema for a column of the
// dialect affinity: TEXT, BLOB, NUMERIC, INTEGER or REAL.
std::u16string_view stockTypeFor(SqlAffinity affinity);

// Whether values stored under the affinity go through the dialect's
// conversion (BOOLEAN, DATE and the numeric kinds, whose failures the stock
// engine would not report).
bool affinityConvertsValues(SqlAffinity affinity);

}  // namespace services::sql
