# Warnings for our own targets only; third-party headers stay quiet.
function(pavorik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
endfunction()
