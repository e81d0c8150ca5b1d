# Heavy libraries loaded on first use instead of at start.
#
# bramet_lazy_library(<target> PACKAGE <pkg-config prefix> [TARGET <package target>]
#                     LIBRARIES <name>... PREFIXES <function prefix>...)
# makes <target>, to link instead of PkgConfig::<prefix> (or the TARGET given
# for a package found without pkg-config, with <prefix>_LINK_LIBRARIES set): the package's
# headers and flags, its other libraries linked as usual, and for each named
# library (lib<name>.so) a stub of every exported function whose name starts
# with one of the prefixes. A stub opens the real library at its first call
# (see runner/lazy_link), so a program or library that links <target> does
# not load it at start, and no caller changes. Where stubs cannot be made
# (not x86-64, or BRAMET_LAZY_LIBRARIES off) <target> links the package.

option(BRAMET_LAZY_LIBRARIES "Load WebKitGTK, poppler, GStreamer and libsecret on first use" ON)

set(_bramet_lazy_dir "${PROJECT_SOURCE_DIR}/runner/lazy_link")
if(BRAMET_LAZY_LIBRARIES AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(_bramet_lazy_stubs ON)
  enable_language(ASM)
  add_library(bramet_lazy_loader STATIC "${_bramet_lazy_dir}/lazy_library.cpp")
  target_link_libraries(bramet_lazy_loader PUBLIC ${CMAKE_DL_LIBS})
else()
  set(_bramet_lazy_stubs OFF)
endif()

# bramet_lazy_stub_source(<out var> <library file> <name> PREFIXES <prefix>...)
# adds the command that writes the stubs of one library and names its output.
function(bramet_lazy_stub_source out library name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PREFIXES")
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(output "${CMAKE_BINARY_DIR}/lazy_link/${id}_stubs.S")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DLIBRARY=${library} "-DPREFIXES=${arg_PREFIXES}" -DID=${id}
            -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DOUTPUT=${output}
            -P "${_bramet_lazy_dir}/generate_stubs.cmake"
    DEPENDS "${library}" "${_bramet_lazy_dir}/generate_stubs.cmake"
    COMMENT "Stubs of ${name}" VERBATIM)
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(bramet_lazy_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;TARGET" "LIBRARIES;PREFIXES")
  if(arg_TARGET)
    set(package ${arg_TARGET})
  else()
    set(package PkgConfig::${arg_PACKAGE})
  endif()
  if(NOT _bramet_lazy_stubs)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${package})
    return()
  endif()

  set(others "")
  set(stub_sources "")
  set(found "")
  foreach(path IN LISTS ${arg_PACKAGE}_LINK_LIBRARIES)
    get_filename_component(file "${path}" NAME)
    set(lazy "")
    foreach(name IN LISTS arg_LIBRARIES)
      if(file STREQUAL "lib${name}.so")
        set(lazy "${name}")
      endif()
    endforeach()
    if(NOT lazy)
      list(APPEND others "${path}")
      continue()
    endif()
    if(lazy IN_LIST found)
      continue()
    endif()
    list(APPEND found "${lazy}")
    get_filename_component(real "${path}" REALPATH)
    bramet_lazy_stub_source(output "${real}" "${lazy}" PREFIXES ${arg_PREFIXES})
    list(APPEND stub_sources "${output}")
  endforeach()
  foreach(name IN LISTS arg_LIBRARIES)
    if(NOT name IN_LIST found)
      message(FATAL_ERROR "bramet_lazy_library: ${arg_PACKAGE} does not link lib${name}.so")
    endif()
  endforeach()

  add_library(${target} STATIC ${stub_sources})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  target_include_directories(${target} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${package},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} INTERFACE $<TARGET_PROPERTY:${package},INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(${target} PUBLIC bramet_lazy_loader ${others})
endfunction()

# What the first page never needs: the web view's engine, the PDF reader,
# sound and the keyring; the editor's source view, SVG drawing, the network
# zip archives, the digests of songs and the HTML reader of web imports.
bramet_lazy_library(bramet_lazy_webkit PACKAGE WEBKIT
  LIBRARIES webkit2gtk-4.1 javascriptcoregtk-4.1 PREFIXES webkit_ jsc_)
bramet_lazy_library(bramet_lazy_poppler PACKAGE POPPLER LIBRARIES poppler-glib PREFIXES poppler_)
bramet_lazy_library(bramet_lazy_gstreamer PACKAGE GSTREAMER
  LIBRARIES gstreamer-1.0 gstbase-1.0 PREFIXES gst_)
bramet_lazy_library(bramet_lazy_secret PACKAGE SECRET LIBRARIES secret-1 PREFIXES secret_)
bramet_lazy_library(bramet_lazy_sourceview PACKAGE GTKSOURCEVIEW LIBRARIES gtksourceview-4
  PREFIXES gtk_source_)
bramet_lazy_library(bramet_lazy_rsvg PACKAGE RSVG LIBRARIES rsvg-2 PREFIXES rsvg_)
bramet_lazy_library(bramet_lazy_soup PACKAGE SOUP LIBRARIES soup-3.0 PREFIXES soup_)
bramet_lazy_library(bramet_lazy_zip PACKAGE LIBZIP LIBRARIES zip PREFIXES zip_)
# The booklet's page merging uses qpdf's C interface, so its stubs can be made like any C library's.
bramet_lazy_library(bramet_lazy_qpdf PACKAGE QPDF LIBRARIES qpdf PREFIXES qpdf_)
bramet_lazy_library(bramet_lazy_crypto PACKAGE CRYPTO LIBRARIES crypto PREFIXES EVP_ RAND_ CRYPTO_memcmp)
bramet_lazy_library(bramet_lazy_modest PACKAGE MODEST TARGET bramet_modest LIBRARIES modest
  PREFIXES modest_ myhtml_ mycss_)
