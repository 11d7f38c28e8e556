# SPDX-License-Identifier: Apache-2.0
# The date of this source, which the packages and the man page carry.
#   QX_SOURCE_DATE_EPOCH  SOURCE_DATE_EPOCH when the environment gives it,
#                         else the time of the last commit, so that a rebuild
#                         of the same commit, in any directory, at any later
#                         time, gives the same files; unset when neither is
#                         known. Put into the environment, where
#                         string(TIMESTAMP) reads it.
#   QX_CHANGELOG_TOP      the newest entry's heading of ChangeLog.md, such as
#                         "## 1.2.0 (2027-03-01)" or "## 1.2.0 (unreleased)"
include_guard(GLOBAL)
find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QX_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(Git_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE QX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed)
    unset(QX_SOURCE_DATE_EPOCH)
  endif()
endif()
if(QX_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} "${QX_SOURCE_DATE_EPOCH}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ChangeLog.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/ChangeLog.md QX_CHANGELOG_TOP REGEX "^## " LIMIT_COUNT 1)
