# varnox_commit_time(SOURCE_DIR OUT): the caller's SOURCE_DATE_EPOCH, else
# the time of the commit checked out in SOURCE_DIR, else empty: the time
# that a build or package of this source stands for.
function(varnox_commit_time source out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND git -C "${source}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(epoch "")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
