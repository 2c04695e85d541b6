# vesk_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...] [TEST_DEPS lib...])
#
# Makes the static library of the calling folder from every .cpp in it (not
# recursive), and, when the folder has a tests/ directory, a GoogleTest binary
# NAME_tests from tests/*.cpp, linked with the library and the headless test
# main. Include paths are rooted at the repository, so code includes
# "engine/PtrArray.h" and the like.
function(vesk_library NAME)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${NAME} STATIC ${srcs} ${ARG_EXTRA_SOURCES})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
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
