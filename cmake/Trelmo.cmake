# trelmo_library(<target> LIBS <deps...>)
# Every .cpp/.h of the calling folder goes into the static library <target>,
# so adding a class needs no edit here.
function(trelmo_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # MainWindow_*.cpp are the window's slots of this folder's feature; trelmo_app builds them.
  list(FILTER sources EXCLUDE REGEX "/MainWindow_[^/]*$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# The libraries that exist in this build, in link order (users first).
function(trelmo_existing_libraries out)
  set(result)
  foreach(lib trelmo_app trelmo_analysis trelmo_config trelmo_charts trelmo_link trelmo_sensors trelmo_calibration_window trelmo_calibration)
    if(TARGET ${lib})
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# trelmo_sanitized_numerics(<target>): in the unoptimised sanitizer build, compiles <target> with
# -O1, AddressSanitizer's own advice, which keeps every check. Unoptimised, the calibration's
# fits spent most of its tests' time in std::array's operator[].
function(trelmo_sanitized_numerics target)
  if(TRELMO_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
