# Writes the time a build of this source stands for (see CommitTime.cmake)
# to OUTPUT; with none, the linker stamps the time of linking. The file is
# only rewritten when the value changes, so that the link depending on it
# reruns exactly then.
#   cmake -DSOURCE=DIR -DOUTPUT=FILE -P SourceDateEpoch.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommitTime.cmake)
varnox_commit_time("${SOURCE}" epoch)
file(WRITE "${OUTPUT}.new" "${epoch}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
