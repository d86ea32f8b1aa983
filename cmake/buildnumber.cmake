# The running build number is compared with the update manifest's builds, so
# it must be a whole decimal number: a dotted value such as 1.2 would read as
# 0 in the app and every published release would be offered. Included by the
# top-level CMakeLists.txt; also runs on its own (cmake -DQUILLMERE_BUILD=… -P).
if(NOT QUILLMERE_BUILD MATCHES "^[+-]?[0-9]+$"
   OR QUILLMERE_BUILD MATCHES "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]")
  message(FATAL_ERROR "QUILLMERE_BUILD must be a whole decimal number of at most 18 digits, not '${QUILLMERE_BUILD}'.")
endif()
