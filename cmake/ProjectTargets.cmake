# gs_add_library(NAME DIR [LIBS ...]): a static library of every .cpp below DIR
# (sources under DIR/Main* are left out so that program entry points stay in the executable).
function(gs_add_library name dir)
    cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Include)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE gs_warnings)
    else()
        # Headers only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Include)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# gs_add_program(NAME DIR LIBS ...): DIR/main.cpp is the entry point, the rest of DIR
# becomes NAMELib so that tests can link it.
function(gs_add_program name dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    gs_add_library(${name}Lib ${dir} LIBS ${ARG_LIBS} EXCLUDE "/main\\.cpp$")
    add_executable(${name} ${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${name}Lib gs_warnings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
