# The folders depend one way: Include/ on nothing of ours, Engine/ on Include/, the shared
# Projects/Public/ on those two, and each program on the three and on itself. The world server
# alone also reads the GM tool client (Projects/GMClient/), the account server's link records and
# the script-binding templates under Dependencies/. Any other include between folders fails.
# Run: cmake -DGS_SOURCE_DIR=<source tree> -P FolderIncludes.cmake

cmake_minimum_required(VERSION 3.18)

if(NOT GS_SOURCE_DIR OR NOT IS_DIRECTORY "${GS_SOURCE_DIR}/Include")
    message(FATAL_ERROR "GS_SOURCE_DIR does not name the source tree: '${GS_SOURCE_DIR}'")
endif()

set(base "Engine/;Include/")
set(public "${base};Projects/Public/")
set(allowed_Include "")
set(allowed_Engine "${base}")
set(allowed_Projects/Public "${public}")
set(allowed_Projects/GMClient "${public};Projects/GMClient/")
set(allowed_Projects/Gatehost "${public};Projects/Gatehost/")
set(allowed_Projects/Skirmbroker "${public};Projects/Skirmbroker/")
set(allowed_Projects/Skirmhost "${public};Projects/Skirmhost/")
set(allowed_Projects/Worldhost
    "${public};Projects/Worldhost/;Projects/GMClient/;Projects/Gatehost/ProtocolData.h;Dependencies/Include/")
set(folders Include Engine Projects/Public Projects/GMClient Projects/Gatehost
    Projects/Skirmbroker Projects/Skirmhost Projects/Worldhost)

# Includes that name a folder of ours; a name without one is a sibling or a system header.
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*\"((Engine|Include|Projects|Dependencies)/[^\"]*)\"")

set(offenders "")
set(scanned 0)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources RELATIVE "${GS_SOURCE_DIR}" "${GS_SOURCE_DIR}/${folder}/*")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|inl|ipp)$")
            continue()
        endif()
        math(EXPR scanned "${scanned} + 1")
        file(STRINGS "${GS_SOURCE_DIR}/${source}" hits REGEX "${include_pattern}")
        foreach(hit IN LISTS hits)
            string(REGEX REPLACE "${include_pattern}.*" "\\1" target "${hit}")
            set(ok FALSE)
            foreach(prefix IN LISTS allowed_${folder})
                string(LENGTH "${prefix}" length)
                string(SUBSTRING "${target}" 0 ${length} head)
                if(head STREQUAL prefix)
                    set(ok TRUE)
                    break()
                endif()
            endforeach()
            if(NOT ok)
                list(APPEND offenders "${source} includes ${target}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(scanned LESS 100)
    message(FATAL_ERROR "only ${scanned} sources scanned: the tree is not where it should be")
endif()
if(offenders)
    list(JOIN offenders "\n  " shown)
    message(FATAL_ERROR "Includes against the folders' direction:\n  ${shown}")
endif()
message(STATUS "${scanned} sources scanned, every include goes the folders' way")
