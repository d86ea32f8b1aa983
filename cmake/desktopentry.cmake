# The desktop entry of the quillmere program: its Exec line names the program
# by its full path as the Desktop Entry format reads it. A path of plain
# characters is written as it is, so that every launcher runs it, xdg-open's
# generic fallback too (which takes the line apart by spaces and keeps any
# quotes as part of the path). A path holding a space or another character
# the format reserves is quoted and escaped as the format asks; desktops run
# it, but xdg-open's generic fallback cannot (README).
#
# Included by the build (the entry the tests check) and by the install step
# (the entry under the prefix actually used); run as a script,
#   cmake -DQUILLMERE_INSTALLED_BINARY=<program> -DQUILLMERE_DESKTOP_OUTPUT=<file> -P desktopentry.cmake
# it writes the entry for that program.

set(QUILLMERE_DESKTOP_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/../resources/quillmere.desktop.in")

# The Exec line's program argument for `binary`, as the entry's text holds it.
function(quillmere_desktop_exec binary out)
  set(arg "${binary}")
  # A percent sign would start a field code.
  string(REPLACE "%" "%%" arg "${arg}")
  string(FIND "${binary}" "\\" backslash)
  string(REGEX MATCH "[ \t\n\"'<>~|&;$*?#()`]" reserved "${binary}")
  if(NOT backslash EQUAL -1 OR NOT reserved STREQUAL "")
    # Inside double quotes, these four are escaped with a backslash.
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\"" "\\\"" arg "${arg}")
    string(REPLACE "`" "\\`" arg "${arg}")
    string(REPLACE "$" "\\$" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  # Then the value is a string of the format, with its own escapes.
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\n" "\\n" arg "${arg}")
  string(REPLACE "\t" "\\t" arg "${arg}")
  string(REPLACE "\r" "\\r" arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

# Writes the entry for the program at `binary` to `output`.
function(quillmere_desktop_entry binary output)
  quillmere_desktop_exec("${binary}" QUILLMERE_DESKTOP_EXEC)
  configure_file("${QUILLMERE_DESKTOP_TEMPLATE}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED QUILLMERE_DESKTOP_OUTPUT)
  quillmere_desktop_entry("${QUILLMERE_INSTALLED_BINARY}" "${QUILLMERE_DESKTOP_OUTPUT}")
endif()
