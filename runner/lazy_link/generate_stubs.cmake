# Writes the stubs of one shared library loaded on first use (x86-64, GNU as).
# Run as: cmake -DLIBRARY=<path of the .so> -DPREFIXES=<a;b> -DID=<c name>
#               -DNM=<nm> -DOBJDUMP=<objdump> -DOUTPUT=<file.S> -P generate_stubs.cmake
# Only the library's exported functions whose names start with one of the
# prefixes get a stub (its public C interface); a call to anything else fails
# at link time, never at run time.

foreach(var LIBRARY PREFIXES ID NM OBJDUMP OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_stubs: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "generate_stubs: cannot read ${LIBRARY}")
endif()
if(NOT headers MATCHES "SONAME +([^\n ]+)")
  message(FATAL_ERROR "generate_stubs: ${LIBRARY} has no soname")
endif()
set(soname "${CMAKE_MATCH_1}")

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "generate_stubs: cannot list the symbols of ${LIBRARY}")
endif()

set(names "")
foreach(prefix IN LISTS PREFIXES)
  # Text (T) symbols only: data cannot be reached through a jump.
  string(REGEX MATCHALL "[0-9a-f]+ T ${prefix}[A-Za-z0-9_]*" found "${symbols}")
  foreach(line IN LISTS found)
    string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "generate_stubs: no function of ${LIBRARY} starts with ${PREFIXES}")
endif()

set(lib "bramet_lazy_${ID}")
set(strings "")
set(pointers "")
set(slots "")
set(stubs "")
set(index 0)
foreach(name IN LISTS names)
  string(APPEND strings ".Lname${index}: .asciz \"${name}\"\n")
  string(APPEND pointers "  .quad .Lname${index}\n")
  string(APPEND slots "  .quad .Lresolve${index}\n")
  string(APPEND stubs
    "  .globl ${name}\n  .hidden ${name}\n  .type ${name},@function\n${name}:\n"
    "  jmp *.Ltable+${index}*8(%rip)\n  .size ${name},.-${name}\n"
    ".Lresolve${index}:\n  pushq $${index}\n  jmp .Lresolve\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp" "/* Generated from ${LIBRARY}: do not edit. */
  .section .note.GNU-stack,\"\",@progbits

  .section .rodata.${lib}_names,\"a\",@progbits
.Lsoname: .asciz \"${soname}\"
${strings}
  .section .data.rel.${lib},\"aw\",@progbits
  .p2align 3
.Lnames:
${pointers}
.Ltable:
${slots}
/* BrametLazyLibrary: soname, names, table, count, handle. */
.Llibrary:
  .quad .Lsoname
  .quad .Lnames
  .quad .Ltable
  .quad ${count}
  .quad 0

  .text
  .p2align 4
${stubs}
/* The first call of a stub: the slot's index is on the stack, above the
   caller's return address. Keep every register a call may pass arguments in
   (and %rax, the vector count of a variadic call), look the address up, put
   them back and go on to the real function as if called directly. */
  .p2align 4
.Lresolve:
  pushq %rdi
  pushq %rsi
  pushq %rdx
  pushq %rcx
  pushq %r8
  pushq %r9
  pushq %rax
  subq $136, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  leaq .Llibrary(%rip), %rdi
  movq 192(%rsp), %rsi
  call bramet_lazy_resolve
  movq %rax, %r11
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  addq $136, %rsp
  popq %rax
  popq %r9
  popq %r8
  popq %rcx
  popq %rdx
  popq %rsi
  popq %rdi
  addq $8, %rsp
  jmp *%r11
")
# Unchanged output keeps the object (and everything linked from it) as built.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
