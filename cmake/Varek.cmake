# Helpers shared by every folder of the build.

# varek_add_subdirs(DIR...): add each folder that has a CMakeLists.txt.
function(varek_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# varek_add_all_subdirs(): add every direct sub-folder that has a CMakeLists.txt.
function(varek_add_all_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# varek_library(NAME DIRS <folders> [FILES <files>] [DEPS <targets>])
# A library of every .cpp/.c file in the given folders (relative to the source
# root): static, or shared where VAREK_SHARED_LIBS asks for it. Everything
# includes headers by their path from the source root.
function(varek_library name)
  cmake_parse_arguments(A "" "" "DIRS;FILES;DEPS" ${ARGN})
  set(srcs ${A_FILES})
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} ${VAREK_LIBRARY_TYPE} ${srcs})
    if(VAREK_SANITIZE)
      target_compile_options(${name} PRIVATE -O1)
    endif()
    if(VAREK_SANITIZE_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# varek_test_compile_options(TARGET): test code needs neither full optimisation nor
# full debug information; compiling two hundred test files is most of a build.
function(varek_test_compile_options target)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-O1;-g1>")
endfunction()

# Every test program shares one main (tests/support), which sets the environment
# the tests run in: no person at the screen, no sound card, sanitizer options.
if(VAREK_TESTS AND NOT TARGET varek_test_main)
  add_library(varek_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/VarekTestMain.cpp)
  target_link_libraries(varek_test_main PUBLIC GTest::gtest GTest::gmock)
  # The programs' list of library leaks is the tests' too.
  target_include_directories(varek_test_main PRIVATE ${CMAKE_SOURCE_DIR})
  varek_test_compile_options(varek_test_main)
  # Only the programs the tests start count in the coverage flavour.
  if(VAREK_COVERAGE)
    target_sources(varek_test_main INTERFACE ${CMAKE_SOURCE_DIR}/tests/support/CoverageDiscard.cpp)
  endif()
  # Its dlopen keeps the GL driver loaded for the leak checker: the libraries that load the
  # driver must find it.
  if(VAREK_SANITIZE)
    target_link_options(varek_test_main INTERFACE -Wl,--export-dynamic-symbol=dlopen)
  endif()
endif()

# Test programs that switch the shared virtual display to full screen: two
# mode switches at once on one X screen can fail, so they never run together.
# The scripted-input run places the pointer in window coordinates, which a switch
# on the same screen moves: it holds the same lock.
set(VAREK_DISPLAY_MODE_TESTS
  app_ScriptedInput_test
  render_DirectX_test
  render_FullScreenMouse_test
  platform_d3d_Surface_test
  app_MainWindow_test
  render_Overlays_test)

# Test programs whose code runs on more than one thread: they carry the label
# "thread", and the target varek_thread_tests builds just them (the
# ThreadSanitizer run of scripts/test.sh).
set(VAREK_THREAD_TESTS
  platform_Time_test
  platform_Sound_test
  platform_CdAudio_test
  app_SoundManager_test
  editor_ShadowMapRun_test
  render_GameResources_test)
# The slowest test programs (whole-program runs of the sample installation, the floor-plan
# checks, and the programs whose many tests run in one process): their tests start first, so
# that a ctest run does not end waiting on one of them while the other cores are idle.
set(VAREK_LONG_TESTS
  sample_tests
  scripts_tests
  app_tests
  editor_tests
  image_tests
  platform_tests
  render_tests
  tools_tests
  world_tests)

# Test programs whose tests each run in a process of their own (ctest lists every test):
# the whole-program runs, so that they spread over the cores. Every other program runs its
# tests in one process: starting a test process of the sanitizer build costs more than most
# of its tests take.
set(VAREK_TEST_BY_TEST
  sample_tests)

# Test files that set up their process at start (the window system's driver) and so
# keep a test program of their own.
set(VAREK_OWN_PROCESS_TESTS
  platform_WinInputScript_test)

if(VAREK_TESTS AND NOT TARGET varek_thread_tests)
  add_custom_target(varek_thread_tests)
endif()

# varek_test(NAME SOURCES <files> [DEPS <targets>] [LABELS <l>])
# A test that needs more environment sets it itself (setenv) before using it.
function(varek_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} varek_test_main)
  varek_test_compile_options(${name})
  list(LENGTH A_SOURCES source_count)
  if(source_count GREATER 1)
    # A folder's test files compile as one unit: reading the test framework's, the
    # standard library's and the game's headers once instead of once a file is most of
    # what a build of the tests costs. Their file-local names must differ (the compiler
    # says where two meet).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  set(props)
  set(labels ${A_LABELS})
  if(name IN_LIST VAREK_THREAD_TESTS)
    # One label only: the discovered tests' properties are a flat list, so a second label would be
    # read as a property name and the ThreadSanitizer step would find no test.
    set(labels thread)
    add_dependencies(varek_thread_tests ${name})
  endif()
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(name IN_LIST VAREK_DISPLAY_MODE_TESTS)
    list(APPEND props RESOURCE_LOCK display_mode)
  endif()
  if(name IN_LIST VAREK_LONG_TESTS)
    list(APPEND props COST 1000)
  endif()
  if(NOT name IN_LIST VAREK_TEST_BY_TEST)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A test that skips itself passes; only a program whose every test skipped counts as skipped.
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
    if(labels)
      set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    if(name IN_LIST VAREK_DISPLAY_MODE_TESTS)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display_mode)
    endif()
    if(name IN_LIST VAREK_LONG_TESTS)
      set_tests_properties(${name} PROPERTIES COST 1000)
    endif()
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
  # The discovery passes on only the first of several labels; the discovered tests get all
  # of them here, after they are listed.
  list(LENGTH labels label_count)
  if(label_count GREATER 1)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# varek_bench(NAME SOURCES <files> [DEPS <targets>]): a Google Benchmark program (not run by CI).
function(varek_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  # Line tables are all a profile needs.
  target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-g1>")
endfunction()

# varek_fuzz(NAME SOURCES <files> [DEPS <targets>]): a libFuzzer target.
# Its seed inputs live in fuzz/corpus/<NAME>/ when that folder exists.
# MAX_LEN: the longest input the fuzzer may make, for formats whose faults lie deep (the
# default stops at the corpus's longest file or 4 KB); the test command passes the flags of
# <fuzzer>.options beside the program.
function(varek_fuzz name)
  cmake_parse_arguments(A "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_MAX_LEN)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.options "-max_len=${A_MAX_LEN}\n")
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(VAREK_SANITIZE_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  add_dependencies(fuzz_all ${name})
endfunction()

# varek_tests_of_folder(PREFIX DEPS <targets> [FILES <more sources>] [LABELS ...]): the
# *_test.cpp files of the current folder (and FILES) as one test program, <PREFIX>_tests.
# A file whose own program, <PREFIX>_<file stem>, is named in VAREK_DISPLAY_MODE_TESTS,
# VAREK_THREAD_TESTS or VAREK_OWN_PROCESS_TESTS keeps that program of its own: its tests
# hold the display lock, the thread sanitizer build makes just them, or it sets up its
# process in a way the others must not share. Several people can add test files to one
# folder without touching its CMakeLists.txt.
function(varek_tests_of_folder prefix)
  cmake_parse_arguments(A "" "" "DEPS;FILES;LABELS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(together ${A_FILES})
  foreach(f ${files})
    get_filename_component(stem ${f} NAME_WE)
    set(own ${prefix}_${stem})
    if(own IN_LIST VAREK_DISPLAY_MODE_TESTS OR own IN_LIST VAREK_THREAD_TESTS OR own IN_LIST VAREK_OWN_PROCESS_TESTS)
      varek_test(${own} SOURCES ${f} DEPS ${A_DEPS} LABELS ${A_LABELS})
    else()
      list(APPEND together ${f})
    endif()
  endforeach()
  if(together)
    varek_test(${prefix}_tests SOURCES ${together} DEPS ${A_DEPS} LABELS ${A_LABELS})
  endif()
endfunction()

# varek_test_program_of(VAR PREFIX STEM): the test program that holds the file STEM.cpp
# of a folder made by varek_tests_of_folder(PREFIX ...).
function(varek_test_program_of var prefix stem)
  if(TARGET ${prefix}_${stem})
    set(${var} ${prefix}_${stem} PARENT_SCOPE)
  else()
    set(${var} ${prefix}_tests PARENT_SCOPE)
  endif()
endfunction()

# varek_headers_of(TARGET LIB...): TARGET compiles against LIB's headers without
# linking it; platform/dynlib opens the library when it is first used.
function(varek_headers_of target)
  foreach(lib ${ARGN})
    target_include_directories(${target} PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
endfunction()
