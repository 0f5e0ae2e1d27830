# plumo_abc_block(NAME <block> DECLS <declaration files in order>
#                 [IMPORTS <lower blocks>] [INCLUDES <headers>] [MOVIE]
#                 [NATIVES [FROM <folder>] [NATIVE_PARTS <count>]] [SPLIT])
#
# Runs the declaration compiler for one byte-code block. It writes, in the
# calling directory's build folder, <block>Abc.h (indexes, method types and
# the Methods struct that hand-written code defines), <block>Abc.cpp (block
# bytes, descriptor, tables, cells), <block>.abc (the stored block) and, with
# MOVIE, <block>.stub (the 24-byte stub for the movie's byte-code tag).
#
# IMPORTS names blocks declared earlier with this function; their declarations
# (and those they import) are read for names only. INCLUDES are headers the
# generated source includes for the C++ types named by [native] metadata.
#
# With NATIVES the native-method and native-class tables are written to
# <block>Natives.cpp instead, an OBJECT library abc_<block>_natives that the
# library defining the native types (a layer above the block's) links; the
# INCLUDES then serve that source alone. With FROM, the INCLUDES are derived:
# the headers under <folder> that define the types the declarations' [native]
# and [Handler] metadata name (native_headers.py), found again whenever a
# declaration changes or a header under <folder> comes or goes; a natives
# source then includes only the headers of the types it names.
#
# With NATIVE_PARTS, the entries of the natives whose handler is a member of
# their native class (their thunks are most of the natives' compile time) go
# to <block>Natives/Part<k>.cpp, <count> sources with about as many entries
# each, which compile in parallel; each includes only its members' classes,
# so a changed header recompiles only the parts that name its types.
#
# With SPLIT, <block>Abc.h is written in parts, so that a file includes only
# the declarations it uses: <block>Abc/Common.h (counts, names that several
# declaration files give, the lists, the tables' declarations) and, for each
# declaration file, <block>Abc/<its path below the calling directory, .h for
# .as> with the names, method types and method declarations it gives.
# <block>Abc.h then includes every part, with the list of natives.
#
# Yields an OBJECT library abc_<block> to link into the library that defines
# the methods, and sets <block>_ABC_HEADER, <block>_ABC_SOURCE,
# <block>_ABC_BYTES, <block>_ABC_STUB, <block>_ABC_INPUTS (the compiler's
# arguments other than its outputs and --movie) and, with NATIVES,
# <block>_ABC_NATIVE_PARTS (the count of natives parts) in the caller's scope.
function(plumo_abc_block)
  cmake_parse_arguments(ARG "MOVIE;NATIVES;SPLIT" "NAME;FROM;NATIVE_PARTS" "DECLS;IMPORTS;INCLUDES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_DECLS)
    message(FATAL_ERROR "plumo_abc_block needs NAME and DECLS")
  endif()

  set(decls "")
  foreach(f ${ARG_DECLS})
    get_filename_component(abs "${f}" ABSOLUTE)
    list(APPEND decls "${abs}")
  endforeach()

  # Lower blocks with everything they import themselves, lowest first.
  set(lower_blocks "")
  foreach(lower ${ARG_IMPORTS})
    get_property(known GLOBAL PROPERTY PLUMO_ABC_${lower}_DECLS SET)
    if(NOT known)
      message(FATAL_ERROR "plumo_abc_block(${ARG_NAME}): block '${lower}' must be declared before it is imported")
    endif()
    get_property(below GLOBAL PROPERTY PLUMO_ABC_${lower}_IMPORTS)
    list(APPEND lower_blocks ${below} ${lower})
  endforeach()
  list(REMOVE_DUPLICATES lower_blocks)

  set(import_args "")
  set(import_files "")
  foreach(lower ${lower_blocks})
    get_property(files GLOBAL PROPERTY PLUMO_ABC_${lower}_DECLS)
    string(JOIN "," joined ${files})
    list(APPEND import_args --import "${joined}")
    list(APPEND import_files ${files})
  endforeach()
  set_property(GLOBAL PROPERTY PLUMO_ABC_${ARG_NAME}_DECLS "${decls}")
  set_property(GLOBAL PROPERTY PLUMO_ABC_${ARG_NAME}_IMPORTS "${lower_blocks}")

  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(header ${dir}/${ARG_NAME}Abc.h)
  set(source ${dir}/${ARG_NAME}Abc.cpp)
  set(bytes ${dir}/${ARG_NAME}.abc)
  file(RELATIVE_PATH header_include ${PROJECT_BINARY_DIR} ${header})
  set(outputs ${header} ${source} ${bytes})
  set(movie_args "")
  if(ARG_MOVIE)
    set(stub ${dir}/${ARG_NAME}.stub)
    list(APPEND outputs ${stub})
    set(movie_args --movie --stub ${stub})
  endif()
  set(natives_args "")
  set(natives_parts "")
  if(ARG_NATIVE_PARTS AND NOT ARG_NATIVES)
    message(FATAL_ERROR "plumo_abc_block(${ARG_NAME}): NATIVE_PARTS needs NATIVES")
  endif()
  if(ARG_NATIVES)
    set(natives ${dir}/${ARG_NAME}Natives.cpp)
    list(APPEND outputs ${natives})
    set(natives_args --natives-source ${natives})
    if(ARG_NATIVE_PARTS)
      math(EXPR last "${ARG_NATIVE_PARTS} - 1")
      foreach(index RANGE ${last})
        list(APPEND natives_parts ${dir}/${ARG_NAME}Natives/Part${index}.cpp)
        list(APPEND natives_args --natives-part ${dir}/${ARG_NAME}Natives/Part${index}.cpp)
      endforeach()
      list(APPEND outputs ${natives_parts})
      file(MAKE_DIRECTORY ${dir}/${ARG_NAME}Natives)
    endif()
  endif()
  set(type_header_args "")
  if(ARG_FROM)
    execute_process(
      COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/abcdecl/native_headers.py --by-type ${PROJECT_SOURCE_DIR}
              ${ARG_FROM} ${decls}
      OUTPUT_VARIABLE derived RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "plumo_abc_block(${ARG_NAME}): ${why}")
    endif()
    string(REPLACE "\n" ";" derived "${derived}")
    list(FILTER derived EXCLUDE REGEX "^$")
    foreach(pair ${derived})
      list(APPEND type_header_args --type-header ${pair})
      if(NOT ARG_NATIVES)
        string(REGEX REPLACE "^[^=]*=" "" derived_header "${pair}")
        list(APPEND ARG_INCLUDES ${derived_header})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES ARG_INCLUDES)
    file(GLOB_RECURSE from_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_FROM}/*.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${decls}
                 ${PROJECT_SOURCE_DIR}/tools/abcdecl/native_headers.py)
  endif()
  set(parts_args "")
  set(parts_inputs "")
  if(ARG_SPLIT)
    set(parts_dir ${dir}/${ARG_NAME}Abc)
    string(REGEX REPLACE "\\.h$" "" parts_include ${header_include})
    list(APPEND outputs ${parts_dir}/Common.h)
    foreach(f ${decls})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
      string(REGEX REPLACE "\\.as$" ".h" rel ${rel})
      list(APPEND outputs ${parts_dir}/${rel})
    endforeach()
    set(parts_args --parts-dir ${parts_dir})
    set(parts_inputs --parts-root ${CMAKE_CURRENT_SOURCE_DIR} --parts-include ${parts_include})
  endif()
  set(include_args "")
  foreach(inc ${ARG_INCLUDES})
    list(APPEND include_args --include ${inc})
  endforeach()

  # Everything but the outputs, so a test can run the same compile again.
  set(inputs --header-include ${header_include} ${parts_inputs} ${include_args} ${type_header_args} ${import_args}
             ${decls})
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND abcdecl --name ${ARG_NAME} --header ${header} --source ${source} --abc ${bytes}
            ${movie_args} ${natives_args} ${parts_args} ${inputs}
    DEPENDS abcdecl ${decls} ${import_files}
    COMMENT "abcdecl: byte-code block ${ARG_NAME}"
    VERBATIM)

  add_library(abc_${ARG_NAME} OBJECT ${source} ${header})
  target_include_directories(abc_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  # Hand-written sources added to the block's library include the headers
  # of the blocks it imports: those are written first.
  foreach(lower ${ARG_IMPORTS})
    add_dependencies(abc_${ARG_NAME} abc_${lower})
  endforeach()
  if(ARG_NATIVES)
    add_library(abc_${ARG_NAME}_natives OBJECT ${natives} ${natives_parts} ${header})
    target_include_directories(abc_${ARG_NAME}_natives PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    set(${ARG_NAME}_ABC_NATIVES_SOURCE ${natives} PARENT_SCOPE)
    list(LENGTH natives_parts natives_part_count)
    set(${ARG_NAME}_ABC_NATIVE_PARTS ${natives_part_count} PARENT_SCOPE)
  endif()

  set(${ARG_NAME}_ABC_HEADER ${header} PARENT_SCOPE)
  set(${ARG_NAME}_ABC_SOURCE ${source} PARENT_SCOPE)
  set(${ARG_NAME}_ABC_BYTES ${bytes} PARENT_SCOPE)
  set(${ARG_NAME}_ABC_INPUTS ${inputs} PARENT_SCOPE)
  if(ARG_MOVIE)
    set(${ARG_NAME}_ABC_STUB ${stub} PARENT_SCOPE)
  endif()
endfunction()
