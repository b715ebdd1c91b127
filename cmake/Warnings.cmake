# Warnings for our own targets only; third-party headers stay quiet. CI (which runs with
# CI=true) treats them as errors; a plain build only shows them, since a newer compiler
# than ours may warn where ours does not.
if("$ENV{CI}" STREQUAL "true")
  set(_pavorik_werror_default ON)
else()
  set(_pavorik_werror_default OFF)
endif()
option(PAVORIK_WARNINGS_AS_ERRORS "Treat the warnings of our own targets as errors" ${_pavorik_werror_default})

function(pavorik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(PAVORIK_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
