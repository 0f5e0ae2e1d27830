// The ids of the player's errors that the top level's argument checks and
// the binding raise; their texts come with the player's error table.
#pragma once

#include <cstdint>

namespace velmora {

enum PlayerErrorId : int32_t {
  kNoSecurityContextError = 2000,      // "No active security context."
  kArgumentCountError = 2001,          // too few arguments: got, expected
  kWrongArgumentTypeError = 2005,      // parameter position, expected type
  kIndexOutOfBoundsError = 2006,       // "The supplied index is out of bounds."
  kNullParameterError = 2007,          // "Parameter %1 must be non-null."
  kInvalidEnumError = 2008,            // the parameter's value is not one of its names
  kCannotInstantiateError = 2012,      // "%1 class cannot be instantiated."
  kNegativeValueError = 2027,          // the parameter must be 0 or more
  kEndOfFileError = 2030,              // "End of file was encountered."
  kDecompressionError = 2058,          // "There was an error decompressing the data."
  kNoDomainForDefinitionError = 2131,  // no domain to look the name up in
};

}  // namespace velmora
