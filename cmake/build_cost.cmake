# What a clean build costs: precompiled headers and unity batches.
#
# A GUI file spends most of its time in gtkmm's headers, a test file in
# gtest's and gmock's, every file in the standard library's: each target
# parses them once into a precompiled header instead of once per file. The
# domain and data layers get headers of their own without GTK, so the domain
# still builds on a machine without it.
#
# Unity batches compile several files of a target as one, so the headers they
# share are read (and their templates instantiated) once per batch. A file that
# cannot share a batch is fixed at the cause where possible; otherwise it is
# left out by its file name (BRAMET_UNITY_EXCLUDED below), which survives a move.

option(BRAMET_PRECOMPILED_HEADERS "Precompile the heavy headers of each target" ON)
option(BRAMET_UNITY_BUILD "Compile the sources of a target in batches" ON)
# Measured on sample windows of the sources (CPU of the batches against the
# files compiled alone, precompiled headers in both): the app library's 4: 70 %,
# 8: 50-65 %, 16: 45-63 %; 32 domain tests in batches of 8: 82 s, 16: 67 s,
# 32: 63 s; the first 32 files of the songs domain tests in batches of 16:
# 46.8 s, in one: 34.6 s, of the viewer screen tests 74.3 s and 61.3 s (at
# most 1.5 GB); 64 songs domain tests in batches of 32: 66.2 s, in one: 65.5 s.
# At -O2 two batches of 8 of the data layer took 56.4 s, the same 16 files in
# one batch 41.5 s (0.8 GB), and 32 files 85.5 s in one batch against 103.1 s
# in two of 16 (1.3 GB). The plain layers, whose files change least, take 32;
# the app library's batches (its widgets and providers) 16, so a touched file
# there still rebuilds in about a minute. A screen compiles alone or in its
# small group whatever the batch size; the tests take 32.
set(BRAMET_UNITY_BATCH_SIZE 16 CACHE STRING "Files of a unity batch in the app library")
set(BRAMET_PLAIN_UNITY_BATCH_SIZE 32 CACHE STRING "Files of a unity batch in the domain and data libraries")
set(BRAMET_TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Files of a unity batch in the test binaries")
# Test code may be optimised less than the library it checks: the library's
# flags stay as the build type sets them. The test files themselves only set
# up, call and compare, so they are not optimised at all (a batch compiles
# 6-43 % faster than at -O1); the shared support code, which builds random
# libraries and runs the fakes, is compiled once and keeps -O1.
set(BRAMET_TEST_OPTIMIZATION "-O0" CACHE STRING "Optimisation of the tests' own code (empty: the build type's)")
set(BRAMET_TEST_SUPPORT_OPTIMIZATION "-O1" CACHE STRING "Optimisation of the tests' shared support code")
# Nor do they carry line tables: a failed check names its file and line
# itself, and a crash's backtrace still has them for the library and the
# support code. A GUI test batch compiles in 7 % less CPU, and links smaller.
# A sanitized build keeps them: its reports name the test's line too.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(bramet_test_debug_info_default "")
else()
  set(bramet_test_debug_info_default "-g0")
endif()
set(BRAMET_TEST_DEBUG_INFO "${bramet_test_debug_info_default}" CACHE STRING
  "Debug information of the tests' own code (empty: the build type's)")

# GCC collects its own garbage first when its heap reaches a size it takes
# from the machine's memory (at most 128 MB), and again each time the heap
# doubles; a batch here grows to 1.5-2.4 GB, so most of those collections only
# cost time. From 512 MB on, and again when the heap has tripled, paired
# compiles without cache (a sync data test batch, a data library batch, a GUI
# test batch, an app batch) took 1-10 % less CPU, 6 % on average, for 0.2 GB
# more memory at the peak; the code compiled is the same (only the switches
# recorded in the debug information differ).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-expand=200>
    $<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-heapsize=524288>)
endif()

# A program that links a shared library of the build (the app library, the
# engine) is not linked again when only that library changed: it binds to the
# library at start, and a change of a header it uses recompiles it anyway. A
# change to one screen then costs its compile and one link, not one link per
# test binary.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# The standard headers most files include.
set(BRAMET_PCH_STANDARD
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <deque> <exception>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept>
  <string> <string_view> <unordered_map> <unordered_set> <utility> <variant> <vector>)
# Plain C++ layers: no GTK or GLib here.
set(BRAMET_PCH_DOMAIN ${BRAMET_PCH_STANDARD} <nlohmann/json.hpp> <fmt/format.h>)
# Not nlohmann-json: a file that includes it instantiates its parser whether
# it reads JSON or not (about 2 s, precompiled or not). A batch of the plain
# layers or the tests pays that once; most app files never include it, and
# the app's screens compile alone.
set(BRAMET_PCH_APP ${BRAMET_PCH_STANDARD} <fmt/format.h> <glibmm.h> <giomm.h> <gtkmm.h> <sigc++/sigc++.h>)
set(BRAMET_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# bramet_precompile(<target> <header>...): the target's own precompiled header.
function(bramet_precompile target)
  if(BRAMET_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# bramet_unity(<target> [SIZE <batch size>] [ALONE <file name regex>]
#              [GROUPS <file name>,<file name>[,...] ...]):
# compile the target in unity batches; files whose name matches ALONE compile
# on their own, except those of a group of GROUPS, which compile together.
function(bramet_unity target)
  if(NOT BRAMET_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SIZE;ALONE" "GROUPS")
  set(size ${BRAMET_UNITY_BATCH_SIZE})
  if(arg_SIZE)
    set(size ${arg_SIZE})
  endif()
  # GCC takes every file of a batch for an included header and warns when a
  # coroutine frame or a class of it holds a type of the file's anonymous
  # namespace, which is fine in a source file.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${target} SOURCES)
  if(NOT arg_GROUPS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${size})
    foreach(source IN LISTS sources)
      get_filename_component(name "${source}" NAME)
      if(name IN_LIST BRAMET_UNITY_EXCLUDED OR (arg_ALONE AND name MATCHES "${arg_ALONE}"))
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    return()
  endif()
  # The batches CMake would make (every `size` files in source order), and the
  # groups beside them; a file of neither compiles alone.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(index 0)
  foreach(group IN LISTS arg_GROUPS)
    string(REPLACE "," ";" names "${group}")
    foreach(name IN LISTS names)
      set(group_of_${name} ${index})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(batch 0)
  set(in_batch 0)
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(name IN_LIST BRAMET_UNITY_EXCLUDED OR definitions OR options)
      continue()
    endif()
    if(arg_ALONE AND name MATCHES "${arg_ALONE}")
      if(DEFINED group_of_${name})
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES UNITY_GROUP "group_${group_of_${name}}")
      endif()
      continue()
    endif()
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "batch_${batch}")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL size)
      math(EXPR batch "${batch} + 1")
      set(in_batch 0)
    endif()
  endforeach()
endfunction()

# The app library's screens compile alone: a change to one costs its own
# compile and the library's link, not a batch's (on a busy machine the batch
# of 8 that held the backup screen took 56 s of one core, the screen alone 21).
# A screen file split in parts (its page body apart from its actions) keeps
# each part alone too.
set(BRAMET_UNITY_ALONE_SCREENS "_(view|page|screen|route|sheet)\\.cpp$|^backup_restore_content\\.cpp$")
# Small screens of one feature compile in twos and threes instead: they share
# most of their headers and the templates those instantiate, so a group costs
# 20-45 % less than its screens alone (two cores, no compiler cache: 410 s ->
# 312 s for the groups below), and a change to one of them still rebuilds
# within 30 s, relink included (each group compiles in at most 19 s, the app
# library links in about 10 s). A new screen compiles alone until measured.
set(BRAMET_UNITY_SCREEN_GROUPS
  cloud_backup_sheet.cpp,other_backups_view.cpp,restore_sheet.cpp
  sign_in_address_sheet.cpp,auto_backup_sheet.cpp,factory_reset_sheet.cpp
  backup_export_sheet.cpp,chordpro_scope_sheet.cpp
  collection_edit_sheet.cpp,collections_sheet.cpp
  score_editor_view.cpp,editor_modes_intro_sheet.cpp,exit_warning_sheet.cpp
  library_filters_sheet.cpp,create_tag_sheet.cpp
  library_view.cpp,tag_selection_sheet.cpp
  add_link_sheet.cpp,score_media_links_sheet.cpp,youtube_picker_view.cpp
  settings_pedal_view.cpp,pedal_action_sheet.cpp,pedal_learn_sheet.cpp
  score_print_view.cpp,print_options_sheet.cpp
  add_to_setlist_bottom_sheet.cpp,live_guest_score_page.cpp,setlist_pause_sheet.cpp
  stage_note_sheet.cpp,edit_setlist_sheet.cpp
  settings_appearance_view.cpp,settings_view.cpp
  settings_language_view.cpp,color_palette_sheet.cpp
  score_cover_page.cpp,score_share_bottom_sheet.cpp
  key_selection_sheet.cpp,song_details_sheet.cpp,time_signature_sheet.cpp
  duration_input_sheet.cpp,library_first_page.cpp
  hidden_web_view.cpp,cover_viewer_page.cpp,selection_picker_view.cpp
  confirm_sheet.cpp,faded_scroll_view.cpp,option_picker_sheet.cpp
  restore_pick_page.cpp,restore_version_sheet.cpp,sync_invite_sheet.cpp
  ug_playlist_import_view.cpp,ug_variants_view.cpp
  bpm_input_sheet.cpp,chord_diagram_sheet.cpp,chordpro_sheet_view.cpp
  pdf_view.cpp,viewer_settings_bottom_sheet.cpp,version_label_sheet.cpp
  new_version_sheet.cpp,version_icon_view.cpp
)

# Files that compile alone, by file name, each with its reason. Files with
# definitions or options of their own (the version, the build's settings) are
# left out by CMake itself. tools/unity_check/unity_clashes.py lists the
# file-local names that two files of a target share.
set(BRAMET_UNITY_EXCLUDED
  # Also built into the runner's own library: a program that links both
  # archives takes it from the runner's, and would get the copy of a domain
  # batch too, with the batch's other files, which then clash with it.
  app_data_directory.cpp
  # Include X11's headers, whose macros (None, Status, Bool, ...) would reach
  # the later files of a batch.
  interactive_viewer_gui_test.cpp
  runner_program_test.cpp
)

# A batch of GUI tests takes up to about 2 GB to compile: on a machine with
# many cores and little memory per core, fewer of them run at once than the
# build's jobs (Ninja only).
cmake_host_system_information(RESULT BRAMET_MEMORY_MB QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR BRAMET_TEST_COMPILE_JOBS "${BRAMET_MEMORY_MB} / 2048")
if(BRAMET_TEST_COMPILE_JOBS LESS 1)
  set(BRAMET_TEST_COMPILE_JOBS 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS bramet_test_compile=${BRAMET_TEST_COMPILE_JOBS})

# The test binaries share one precompiled header per kind instead of each
# building its own: a target that holds it, compiled with the test binaries'
# flags (position-independent executables), and reused by every binary.
function(bramet_test_pch_holder name)
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE ${BRAMET_TEST_OPTIMIZATION} ${BRAMET_TEST_DEBUG_INFO})
endfunction()

# bramet_test_code(<target> [<optimisation>]): code that only tests run,
# optimised as such.
function(bramet_test_code target)
  set(level ${BRAMET_TEST_OPTIMIZATION})
  if(ARGC GREATER 1)
    set(level ${ARGV1})
  endif()
  if(level)
    target_compile_options(${target} PRIVATE ${level})
  endif()
endfunction()

# Test programs link with gold where the toolchain has it: the sync data
# tests link in 2.5 s of CPU instead of 5.4 s, and a clean build links 87 of
# them. The shipped programs and libraries keep the default linker.
set(BRAMET_TEST_LINKER "gold" CACHE STRING "Linker of the test programs (empty: the toolchain's default)")
if(BRAMET_TEST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${BRAMET_TEST_LINKER}" BRAMET_TEST_LINKER_WORKS)
endif()

# The app library links with LLVM's linker where the machine has version 16
# (mold 1.10 and lld 14 leave out the C library's version tag that packed
# relocations need, and the loader then refuses the library): after a change
# to one screen it links in 0.9 s on two cores instead of 5.8 s with the
# default linker (paired runs), which a screen's rebuild waits on after its
# compile. The library keeps its link flags (cmake/start_up_linking.cmake):
# packed relative relocations, functions bound inside it, every symbol
# resolved; only the file's ABI mark says System V where bfd's says GNU, which
# the loader does not read for the unique symbols.
set(BRAMET_APP_LINKER "ld.lld-16" CACHE STRING "Linker program of the app library (empty: the toolchain's default)")
if(BRAMET_APP_LINKER)
  find_program(BRAMET_APP_LINKER_PATH NAMES ${BRAMET_APP_LINKER})
  if(BRAMET_APP_LINKER_PATH)
    # GCC runs the ld.lld it finds first in a -B folder.
    get_filename_component(bramet_app_linker_real "${BRAMET_APP_LINKER_PATH}" REALPATH)
    get_filename_component(bramet_app_linker_dir "${bramet_app_linker_real}" DIRECTORY)
    set(BRAMET_APP_LINK_OPTIONS "-B${bramet_app_linker_dir}" "-fuse-ld=lld")
    set(CMAKE_REQUIRED_LINK_OPTIONS ${BRAMET_APP_LINK_OPTIONS})
    check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" BRAMET_APP_LINKER_WORKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()
endif()

# bramet_app_linker(<shared library target>): link it with BRAMET_APP_LINKER.
function(bramet_app_linker target)
  if(BRAMET_APP_LINKER_WORKS)
    target_link_options(${target} PRIVATE ${BRAMET_APP_LINK_OPTIONS})
  endif()
endfunction()

# bramet_test_build_cost(<test target> <holder>): a test binary's flags,
# shared precompiled header, unity batches and linker.
function(bramet_test_build_cost target holder)
  bramet_test_code(${target})
  if(BRAMET_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE ${BRAMET_TEST_DEBUG_INFO})
  endif()
  if(BRAMET_TEST_LINKER AND BRAMET_TEST_LINKER_WORKS)
    target_link_options(${target} PRIVATE -fuse-ld=${BRAMET_TEST_LINKER})
  endif()
  set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE bramet_test_compile)
  if(BRAMET_PRECOMPILED_HEADERS AND TARGET ${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
    # Precompiled, gtest's macros no longer count as a system header's, and
    # GCC flags the else of an assertion written under an if without braces.
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
  endif()
  bramet_unity(${target} SIZE ${BRAMET_TEST_UNITY_BATCH_SIZE})
endfunction()
