# Warnings. Every target gets -Wall -Wextra (set in the top CMakeLists). KORVANE_STRICT_WARNINGS
# adds a wider set and KORVANE_WARNINGS_AS_ERRORS turns warnings into errors, both on our own
# targets only: imported libraries are not compiled here and Qt's headers come in as system
# headers; the moc output of a window target is left at the base set (we do not write it).
option(KORVANE_STRICT_WARNINGS "Wider warning set (shadowing, conversions, casts, virtuals) on our targets" OFF)
option(KORVANE_WARNINGS_AS_ERRORS "Warnings are errors on our targets" OFF)

set(KORVANE_STRICT_WARNING_FLAGS
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-qual -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KORVANE_STRICT_WARNING_FLAGS -Wduplicated-cond -Wlogical-op)
endif()

function(korvane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    korvane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once at the end of the top CMakeLists, when every target exists.
function(korvane_apply_warnings)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  set(flags)
  if(KORVANE_STRICT_WARNINGS)
    list(APPEND flags ${KORVANE_STRICT_WARNING_FLAGS})
  endif()
  if(KORVANE_WARNINGS_AS_ERRORS)
    list(APPEND flags -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # These come from GCC's optimiser, inside inlined library code as often as in ours, and
      # change with the compiler's version and the build type: shown, but never stopping CI.
      list(APPEND flags -Wno-error=restrict -Wno-error=maybe-uninitialized -Wno-error=array-bounds
           -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=dangling-pointer)
    endif()
  endif()
  if(NOT flags)
    return()
  endif()
  set(undo)
  foreach(f ${flags})
    if(f MATCHES "^-Wno-")
      continue()
    endif()
    string(REGEX REPLACE "^-W([^=]+).*$" "-Wno-\\1" off ${f})
    list(APPEND undo ${off})
  endforeach()
  korvane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    target_compile_options(${t} PRIVATE ${flags})
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      # moc's generated code is Qt's: only the base set applies to it.
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
                                  PROPERTIES COMPILE_OPTIONS "${undo}")
    endif()
  endforeach()
endfunction()
