# Read by cpack before it packs: every time in the package (file times in
# both archives, the archive members') is the commit's, unless the caller
# gave SOURCE_DATE_EPOCH, so that packing the same build twice gives the
# same package.
include(${CMAKE_CURRENT_LIST_DIR}/CommitTime.cmake)
varnox_commit_time("${CPACK_VARNOX_SOURCE_DIR}" epoch)
if(epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
