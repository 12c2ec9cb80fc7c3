# Writes an extension.js from its template (entry and service joined) with the agent program it
# serves; used when configuring (the build tree's agent) and when installing (the installed one,
# under the prefix given to the install). The path goes into a JavaScript string: one that a
# quote, a backslash or a control character would end or change is refused.
function(tavi_write_extension template output program)
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  if(NOT IS_ABSOLUTE "${program}" OR program MATCHES "['\\\\${first_control}-${last_control}]")
    message(FATAL_ERROR "The GNOME extension cannot name the agent program ${program}")
  endif()
  file(READ "${template}" text)
  string(REPLACE "@TAVI_AGENT_PROGRAM@" "${program}" text "${text}")
  file(WRITE "${output}" "${text}")
endfunction()

# At install time: TAVI_EXTENSION_TEMPLATE, TAVI_EXTENSION_OUTPUT and TAVI_AGENT_BINDIR set.
if(DEFINED TAVI_EXTENSION_TEMPLATE)
  if(IS_ABSOLUTE "${TAVI_AGENT_BINDIR}")
    set(bindir "${TAVI_AGENT_BINDIR}")
  else()
    set(bindir "${CMAKE_INSTALL_PREFIX}/${TAVI_AGENT_BINDIR}")
  endif()
  tavi_write_extension("${TAVI_EXTENSION_TEMPLATE}" "${TAVI_EXTENSION_OUTPUT}" "${bindir}/tavi")
endif()
