# Installs the build tree into a scratch DESTDIR with the prefix /usr, as a distribution does, and
# checks the tree. Run by CTest with
#   BUILD_DIR, SOURCE_DIR  the build and its sources
#   DESTDIR                the scratch folder (emptied first; kept when a check fails)
#   EXPECTED               every file that must be installed, below the prefix
#   APPSTREAMCLI           the AppStream tool (where the build installs a metainfo)
cmake_minimum_required(VERSION 3.25)
set(prefix /usr)
set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

file(REMOVE_RECURSE "${DESTDIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

# Nothing outside the prefix; exactly the expected files below it (no test or benchmark program,
# nothing stray).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${DESTDIR}" "${DESTDIR}/*")
set(shipped "")
foreach(file IN LISTS installed)
    if(file MATCHES "^usr/(.*)$")
        list(APPEND shipped "${CMAKE_MATCH_1}")
    else()
        fail("installed outside the prefix ${prefix}: /${file}")
    endif()
endforeach()
foreach(file IN LISTS EXPECTED)
    if(NOT file IN_LIST shipped)
        fail("not installed: ${prefix}/${file}")
    endif()
endforeach()
foreach(file IN LISTS shipped)
    if(NOT file IN_LIST EXPECTED)
        fail("installed but not shipped (a test, a benchmark, a stray file?): ${prefix}/${file}")
    endif()
endforeach()

# An absolute destination ignores the prefix a packager or a user chooses.
file(GLOB_RECURSE scripts "${BUILD_DIR}/cmake_install.cmake")
foreach(script IN LISTS scripts)
    file(STRINGS "${script}" absolute REGEX "DESTINATION \"/")
    foreach(line IN LISTS absolute)
        string(STRIP "${line}" line)
        fail("absolute install destination in ${script}: ${line}")
    endforeach()
endforeach()

# No path of the building machine baked into any installed file.
execute_process(
    COMMAND grep -r -l -F -e "${BUILD_DIR}" -e "${SOURCE_DIR}" "${DESTDIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE leaking)
if(result EQUAL 0)
    string(REPLACE "\n" " " leaking "${leaking}")
    fail("the build or source folder is named inside: ${leaking}")
elseif(NOT result EQUAL 1)
    fail("grep could not read the tree (status ${result})")
endif()

# Each PNG icon has the size of the folder it lies in (width and height from its IHDR chunk).
foreach(file IN LISTS shipped)
    if(file MATCHES "^share/icons/hicolor/([0-9]+)x([0-9]+)/apps/.*[.]png$")
        set(size "${CMAKE_MATCH_1}x${CMAKE_MATCH_2}")
        file(READ "${DESTDIR}${prefix}/${file}" header OFFSET 16 LIMIT 8 HEX)
        string(SUBSTRING "${header}" 0 8 width)
        string(SUBSTRING "${header}" 8 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT "${width}x${height}" STREQUAL size)
            fail("${prefix}/${file} is ${width}x${height}, not ${size}")
        endif()
    endif()
endforeach()

# Each desktop entry starts an installed program and names an installed icon.
foreach(file IN LISTS shipped)
    if(file MATCHES "^share/applications/.*[.]desktop$")
        file(STRINGS "${DESTDIR}${prefix}/${file}" exec REGEX "^Exec=")
        file(STRINGS "${DESTDIR}${prefix}/${file}" icon REGEX "^Icon=")
        string(REGEX REPLACE "^Exec=([^ ]*).*$" "\\1" exec "${exec}")
        string(REGEX REPLACE "^Icon=" "" icon "${icon}")
        if(NOT "bin/${exec}" IN_LIST shipped)
            fail("${prefix}/${file} starts '${exec}', which is not installed in ${prefix}/bin")
        endif()
        file(GLOB icons "${DESTDIR}${prefix}/share/icons/hicolor/*/apps/${icon}.*")
        if(icon STREQUAL "" OR NOT icons)
            fail("${prefix}/${file} names the icon '${icon}', which is not installed")
        endif()
    endif()
endforeach()

# Each systemd unit starts an installed program. It names the program alone, which systemd looks
# up in bin/ below /usr/local and /usr.
foreach(file IN LISTS shipped)
    if(file MATCHES "^lib/systemd/system/.*[.]service$")
        file(STRINGS "${DESTDIR}${prefix}/${file}" exec REGEX "^ExecStart=")
        string(REGEX REPLACE "^ExecStart=([^ ]*).*$" "\\1" exec "${exec}")
        if(NOT "bin/${exec}" IN_LIST shipped)
            fail("${prefix}/${file} starts '${exec}', which is not installed in ${prefix}/bin")
        endif()
    endif()
endforeach()

# The installed sandbox, checker and relay run from where they were installed.
foreach(program velmora-sandbox velmora-check velmora-relay)
    if(NOT "bin/${program}" IN_LIST shipped)
        continue()
    endif()
    execute_process(COMMAND "${DESTDIR}${prefix}/bin/${program}" --help
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("the installed ${program} --help failed (${result}): ${output}")
    endif()
endforeach()

# The metainfo's launchable desktop entry is in the tree, and both agree.
if(EXISTS "${DESTDIR}${prefix}/share/metainfo")
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${DESTDIR}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("appstreamcli validate-tree failed:\n${output}")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "The installed tree (kept in ${DESTDIR}) is not fit to ship:\n${failures}")
endif()
file(REMOVE_RECURSE "${DESTDIR}")
message(STATUS "The installed tree holds exactly the shipped files, all below ${prefix}")
