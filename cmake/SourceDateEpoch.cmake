# Writes the time a build of this source stands for to OUTPUT: the caller's
# SOURCE_DATE_EPOCH, else the time of the commit checked out in SOURCE, else
# nothing (then the linker stamps the time of linking). The file is only
# rewritten when the value changes, so that the link depending on it reruns
# exactly then.
#   cmake -DSOURCE=DIR -DOUTPUT=FILE -P SourceDateEpoch.cmake
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(epoch "")
  endif()
endif()
file(WRITE "${OUTPUT}.new" "${epoch}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
