# bramet_fast_loading(<shared library target>): link flags that make a shared
# library of the program cheaper to load at start.
#
# - Calls and function addresses inside the library bind to its own code at
#   link time (-Bsymbolic-functions) instead of being looked up by name at
#   load time through every library loaded before it; for the app library,
#   whose widget classes fill thousands of virtual tables, this halves the
#   binding time. Data symbols still bind by name, so an inline variable or a
#   template's static seen by a program that links the library stays one
#   object. Function addresses taken outside the library may then differ from
#   the ones taken inside it: nothing compares them.
# - Relative relocations packed into a compact table (-z pack-relative-relocs)
#   where the linker and C library support it, and an optimised symbol hash
#   table (-O1).
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-Bsymbolic-functions" BRAMET_LINKER_HAS_SYMBOLIC_FUNCTIONS)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" BRAMET_LINKER_HAS_PACKED_RELOCS)

function(bramet_fast_loading target)
  target_link_options(${target} PRIVATE LINKER:-O1)
  if(BRAMET_LINKER_HAS_SYMBOLIC_FUNCTIONS)
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions)
  endif()
  if(BRAMET_LINKER_HAS_PACKED_RELOCS)
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()
endfunction()
