# KORVANE_SANITIZE=address|thread instruments everything built here (cores, programs, tests), so a
# fault is seen wherever its memory or thread lives. "address" also checks undefined behaviour and
# stops at the first such error; libstdc++'s own checks catch indexing past a container's end
# inside its capacity, which AddressSanitizer cannot see.
set(KORVANE_SANITIZE "" CACHE STRING "Sanitizer for every target: address (with undefined) or thread")
set_property(CACHE KORVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(KORVANE_SANITIZE STREQUAL "address")
  set(korvane_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(KORVANE_SANITIZE STREQUAL "thread")
  set(korvane_sanitize_flags -fsanitize=thread)
elseif(NOT KORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KORVANE_SANITIZE must be empty, address or thread (not ${KORVANE_SANITIZE})")
endif()

if(korvane_sanitize_flags)
  if(KORVANE_FUZZ)
    message(FATAL_ERROR "KORVANE_SANITIZE and KORVANE_FUZZ do not mix: the fuzz targets bring their own")
  endif()
  add_compile_options(${korvane_sanitize_flags} -fno-omit-frame-pointer)
  add_link_options(${korvane_sanitize_flags})
endif()
