# Run by `cmake --install`: writes the menu entry for this prefix. Its Exec=
# names the installed command by its absolute path (a user's bin directory is
# not always on the desktop session's PATH), quoted and escaped as the Desktop
# Entry format asks when the path holds reserved characters.
# In: TERVALO_MENU_IN (template), TERVALO_MENU_UIT (file to write),
#     CMAKE_INSTALL_PREFIX (without DESTDIR: the path the desktop will see).

set(_prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${_prefix}")
  get_filename_component(_prefix "${_prefix}" ABSOLUTE)
endif()
string(REGEX REPLACE "/+$" "" _prefix "${_prefix}")  # the root itself becomes empty
set(_pad "${_prefix}/bin/tervalo-widget")

set(_gereserveerd " \t\n\"'\\><~|&;\$*?#()`")
set(_quoten FALSE)
string(LENGTH "${_pad}" _lengte)
math(EXPR _laatste "${_lengte} - 1")
foreach(_i RANGE 0 ${_laatste})
  string(SUBSTRING "${_pad}" ${_i} 1 _c)
  string(FIND "${_gereserveerd}" "${_c}" _plek)
  if(_plek GREATER -1)
    set(_quoten TRUE)
  endif()
endforeach()

# Inside double quotes ", `, $ and \ get a backslash; a literal % is %%.
set(_arg "")
foreach(_i RANGE 0 ${_laatste})
  string(SUBSTRING "${_pad}" ${_i} 1 _c)
  if(_quoten AND _c MATCHES "^[\"`$\\\\]$")
    string(APPEND _arg "\\")
  endif()
  if(_c STREQUAL "%")
    string(APPEND _arg "%")
  endif()
  string(APPEND _arg "${_c}")
endforeach()
if(_quoten)
  set(_arg "\"${_arg}\"")
endif()

# The string escapes of the format come last: a backslash is written twice.
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\n" "\\n" _arg "${_arg}")
string(REPLACE "\t" "\\t" _arg "${_arg}")
string(REPLACE "\r" "\\r" _arg "${_arg}")

set(TERVALO_MENU_EXEC "${_arg}")
configure_file("${TERVALO_MENU_IN}" "${TERVALO_MENU_UIT}" @ONLY)
