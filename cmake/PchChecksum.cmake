# Writes the checksum file the compiler cache hashes in place of a
# precompiled header (CCACHE_PCH_EXTSUM): the SHA-256 of the compiler's
# identity and of the header's text as the compiler preprocesses it with the
# header's own options. Two clones of the tree then give the same checksum
# for the same header, though the headers themselves differ in the build
# paths they hold.
#
# OPTIONS are the compile options joined by "|"; INCLUDE_DIRS, the include
# folders joined by "|", find the headers and are not hashed.
#
#   cmake -DCOMPILER=... -DCOMPILER_ID=... -DLANGUAGE=c++|c -DOPTIONS=a|b|... [-DINCLUDE_DIRS=a|b]
#         [-DSOURCE_DIR=... -DBINARY_DIR=...] -DHEADER=... -DOUTPUT=... -P PchChecksum.cmake
string(REPLACE "|" ";" OPTIONS "${OPTIONS}")
list(REMOVE_ITEM OPTIONS "")
set(includes "")
if(INCLUDE_DIRS)
  string(REPLACE "|" ";" includes "${INCLUDE_DIRS}")
  list(REMOVE_DUPLICATES includes)
  list(TRANSFORM includes PREPEND -I)
endif()
execute_process(COMMAND ${COMPILER} ${OPTIONS} ${includes} -E -P -x ${LANGUAGE}-header ${HEADER}
                OUTPUT_VARIABLE text ERROR_VARIABLE why RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "PchChecksum: ${HEADER} does not preprocess: ${why}")
endif()
# Headers that name their own file (__FILE__ in a check or an assertion)
# hold the tree's paths: they are hashed as names within the tree.
if(SOURCE_DIR)
  string(REPLACE "${BINARY_DIR}/" "<build>/" text "${text}")
  string(REPLACE "${SOURCE_DIR}/" "<source>/" text "${text}")
endif()
list(JOIN OPTIONS " " options)
string(SHA256 sum "${COMPILER_ID}\n${options}\n${text}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL "${sum}\n")
  file(WRITE ${OUTPUT} "${sum}\n")
endif()
