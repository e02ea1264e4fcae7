# Shared build settings: one static library per folder, strict warnings,
# one Qt-only precompiled header, tests registered with CTest.

# A form whose layout is fixed is a Qt Designer file: a source that includes
# "ui_<Form>.h" gets it generated from <Form>.ui beside it.
set(CMAKE_AUTOUIC ON)

set(RIZA_WARNINGS
  -Wall -Wextra -Wshadow -Wsuggest-override -Wcast-qual -Wformat=2
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)

set(RIZA_DEFINITIONS
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_FOREACH
  QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# The sanitizers build every target, the precompiled header included (its
# options must match), and any fault they find ends the program: a test that
# meets one fails instead of printing a report nobody reads.
if(RIZA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# The compile settings every target of the project shares.
function(riza_compile_settings target)
  target_compile_options(${target} PRIVATE ${RIZA_WARNINGS})
  if(RIZA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE ${RIZA_DEFINITIONS})
endfunction()

# One precompiled header for the whole project, compiled once here and reused
# by every target. Only Qt and standard headers go into it: a project header
# would force a full rebuild on every change. Reuse needs the same compile
# options and definitions as this target; a target's own definition is fine as
# long as no header of the precompiled header reads it. GCC ignores a header it
# cannot use, and -Winvalid-pch (with -Werror) turns that into a build error.
add_library(riza_pch OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch.cpp")
set_target_properties(riza_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF)
target_link_libraries(riza_pch PRIVATE Qt6::Core)
riza_compile_settings(riza_pch)
target_precompile_headers(riza_pch PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch_qt.h")

function(riza_target_settings target)
  riza_compile_settings(${target})
  target_precompile_headers(${target} REUSE_FROM riza_pch)
endfunction()

# riza_add_library(<name> [SOURCES ...] [DEPENDS ...])
# Sources default to every .cpp/.h/.ui of the calling folder.
function(riza_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  riza_target_settings(${name})
endfunction()

# riza_use_test_scripts(<target>): the delivered Scripts tree, for a test or
# a program beside the tests that lays folders (RIZA_TEST_SCRIPTS_DIR).
function(riza_use_test_scripts target)
  target_compile_definitions(${target} PRIVATE RIZA_TEST_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/Scripts")
endfunction()

# riza_add_test(<name> [SOURCES ...] [DEPENDS ...] [GUI] [DATABASE] [SCRIPTS])
# One GoogleTest executable; DATABASE runs it once per engine (labels
# sqlite and pg), GUI gives it a QApplication on the offscreen platform,
# SCRIPTS gives it the delivered Scripts tree (RIZA_TEST_SCRIPTS_DIR), from
# which its tests lay their folders.
function(riza_add_test name)
  cmake_parse_arguments(ARG "GUI;DATABASE;SCRIPTS" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE riza_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE riza_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  riza_target_settings(${name})
  if(ARG_SCRIPTS)
    riza_use_test_scripts(${name})
  endif()
  # The code under test is built optimised in its library; the test code itself
  # gains nothing from -O3, which costs a third of its compile time. -O1 keeps
  # __OPTIMIZE__ defined, as the precompiled header needs.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  set(env "RIZA_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures" "QT_QPA_PLATFORM=offscreen")
  # Each test keeps its settings (the program's own, the file dialogs' history)
  # in the build tree, away from the user's and from the other tests running
  # beside it. A test that hangs fails by its name after the timeout rather
  # than holding the whole run.
  if(ARG_DATABASE)
    foreach(engine sqlite pg)
      add_test(NAME ${name}_${engine} COMMAND ${name})
      set_tests_properties(${name}_${engine} PROPERTIES LABELS "${engine}" TIMEOUT 1200 ENVIRONMENT
        "${env};RIZA_TEST_ENGINE=${engine};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}_${engine}.config")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 ENVIRONMENT
      "${env};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config")
  endif()
endfunction()

# riza_add_benchmark(<name> [SOURCES ...] [DEPENDS ...]): built, never run by CTest.
function(riza_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  riza_target_settings(${name})
endfunction()

# Adds each listed folder that has a CMakeLists.txt (folders appear as the
# libraries are written).
function(riza_add_existing_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
