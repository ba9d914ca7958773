# Adds each listed subdirectory that has a CMakeLists.txt, so a folder can be built up on its own.
function(vornterm_add_subdirectories)
    foreach(sub ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
            add_subdirectory(${sub})
        endif()
    endforeach()
endfunction()
