# vesk_library(NAME [KEEP_ALL] [DEPS lib...] [PRIVATE_DEPS lib...] [TEST_DEPS lib...])
#
# Makes the static library of the calling folder from every .cpp in it (not
# recursive), and, when the folder has a tests/ directory, a GoogleTest binary
# NAME_tests from tests/*.cpp, linked with the library and the headless test
# main. Include paths are rooted at the repository, so code includes
# "engine/PtrArray.h" and the like.
#
# KEEP_ALL is for a library whose classes register themselves from static
# objects (data tables, entities, effects, items): a linker keeps only the
# archive members something refers to, so a program would lose those
# registrations. NAME then stands for the archive linked whole, wherever it is
# linked, and the archive itself is NAME_archive (libNAME.a).
function(vesk_library NAME)
    cmake_parse_arguments(ARG "KEEP_ALL" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(lib ${NAME})
    if(ARG_KEEP_ALL)
        set(lib ${NAME}_archive)
    endif()
    add_library(${lib} STATIC ${srcs} ${ARG_EXTRA_SOURCES})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_KEEP_ALL)
        set_target_properties(${lib} PROPERTIES OUTPUT_NAME ${NAME})
        add_library(${NAME} INTERFACE)
        target_link_libraries(${NAME} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endif()
    vesk_tests(${NAME}_tests ${NAME} ${ARG_TEST_DEPS})
endfunction()

# vesk_tests(NAME lib...)
#
# The GoogleTest binary NAME of the calling folder from tests/*.cpp, when there
# are any, linked with the libraries and the headless test main, with
# VESK_TEST_FIXTURES naming tests/fixtures and every test run headless.
function(vesk_tests NAME)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT tsrcs)
        return()
    endif()
    add_executable(${NAME} ${tsrcs})
    target_link_libraries(${NAME} PRIVATE ${ARGN} vesk_testmain GTest::gtest)
    target_compile_definitions(${NAME} PRIVATE VESK_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${NAME}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "VESK_PLATFORM=headless")
    # The golden images once more on the OpenGL device, compared with the reference
    # device's within the device tolerance (they skip where no context can be made).
    gtest_discover_tests(${NAME}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        TEST_SUFFIX "/gl"
        TEST_FILTER "D3DGolden.*:WorldGolden.*:SceneGolden.*:SkinDrawGolden.*:SkyBoxTest.ACorner*:*DriverView.*Direct3D*"
        PROPERTIES ENVIRONMENT "VESK_PLATFORM=headless;VESK_DEVICE3D=gl")
endfunction()
