# Run by CPack on the staged files before it builds the package: strips the programs as Debian's
# dh_strip does (the symbols and debug information no installed program needs, and the
# compiler's .comment section). The unstripped programs stay in the build folder.
find_program(objcopy NAMES objcopy REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip_programs: no programs under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${objcopy} --strip-unneeded --remove-section=.comment --remove-section=.note
      ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
