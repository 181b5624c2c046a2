# Warning, sanitizer and fuzzing flags shared by every target.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(RADER_WERROR)
    add_compile_options(-Werror)
endif()
if(RADER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(RADER_FUZZ)
    # Coverage in the libraries too: without it libFuzzer is blind to the code it fuzzes.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# rader_fuzz_target(name sources... LIBS libs...): a libFuzzer binary, built only with clang.
function(rader_fuzz_target name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT RADER_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# rader_test_dir(dir LIBS libs...): every *_test.cpp in dir becomes one test binary named
# after the folder; each test case is a CTest test.
function(rader_test_dir dir)
    cmake_parse_arguments(T "" "NAME" "LIBS;SOURCES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    if(T_NAME)
        set(name ${T_NAME})
    else()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
        string(REPLACE "/" "_" name "${rel}")
        set(name "${name}_tests")
    endif()
    add_executable(${name} ${sources} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
