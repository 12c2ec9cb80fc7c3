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

# At install time: the form `form` of the extension in the build folder `forms`, naming the agent
# installed under the install's prefix (which may differ from the configured one: cmake
# --install --prefix) in `bindir`; written once per prefix, as an install by root leaves its
# file behind. Sets `output` to the file.
function(tavi_installed_extension forms form bindir output)
  if(IS_ABSOLUTE "${bindir}")
    set(programs "${bindir}")
  else()
    set(programs "${CMAKE_INSTALL_PREFIX}/${bindir}")
  endif()
  string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
  set(file "${forms}/installed/${prefix_key}/${form}/extension.js")
  tavi_write_extension("${forms}/${form}/extension.js.in" "${file}" "${programs}/tavi")
  set(${output} "${file}" PARENT_SCOPE)
endfunction()
