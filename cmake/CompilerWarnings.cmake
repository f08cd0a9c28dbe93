# Warnings for the project's own targets (not for third-party headers). Every target calls this,
# tests and benchmarks included. A warning fails the build in CI and in the scripts developers run
# (scripts/build.sh, sanitize.sh, bench.sh), which turn VELMORA_WARNINGS_AS_ERRORS on; a user's
# or packager's plain build, with another compiler or another optimisation level, never stops on
# one.
option(VELMORA_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(velmora_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(VELMORA_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Fails the configure when a compiled target of the project was added without the warnings
# above, so that no new program or test escapes them.
function(velmora_require_warnings_everywhere directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            get_target_property(options ${target} COMPILE_OPTIONS)
            if(NOT "-Wall" IN_LIST options)
                message(FATAL_ERROR "${target} is built without the project's warnings: "
                                    "call velmora_set_warnings(${target})")
            endif()
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        velmora_require_warnings_everywhere(${subdirectory})
    endforeach()
endfunction()
