# The DLL helper.
#
# Every DLL of the project is made the same way:
#   - an OBJECT library NAME_obj holding its compiled sources, so a test can link the
#     module's objects with fakes of its neighbours;
#   - an import library libNAME.a made by dlltool from the hand-kept NAME.def, before any
#     DLL links, so DLLs that import from one another (the engine, shell and runtime form a
#     cycle) link in any order;
#   - the DLL itself, exporting exactly what NAME.def lists and linked against the import
#     libraries of the DLLs it calls.

set(DOMVRA_IMPLIB_DIR "${CMAKE_BINARY_DIR}/implib")
file(MAKE_DIRECTORY "${DOMVRA_IMPLIB_DIR}")

if(NOT TARGET domvra_implibs)
  add_custom_target(domvra_implibs)
endif()

# domvra_import_lib(NAME) -> full path of NAME's dlltool import library.
function(domvra_import_lib out name)
  set(${out} "${DOMVRA_IMPLIB_DIR}/lib${name}.a" PARENT_SCOPE)
endfunction()

# domvra_dll(NAME
#   [DEF file]            default: NAME.def in the current source folder
#   [SOURCES files...]    the module's own sources
#   [IMPORTS dlls...]     project DLLs whose exports it calls
#   [SYSLIBS libs...]     Win32 libraries (user32, gdi32, ...)
#   [RC file])            resource script; default resources/NAME.rc when it exists
function(domvra_dll name)
  cmake_parse_arguments(ARG "" "DEF;RC" "SOURCES;IMPORTS;SYSLIBS" ${ARGN})
  if(NOT ARG_DEF)
    set(ARG_DEF "${CMAKE_CURRENT_SOURCE_DIR}/${name}.def")
  endif()
  get_filename_component(def "${ARG_DEF}" ABSOLUTE)

  # Import library from the .def file.
  domvra_import_lib(implib ${name})
  add_custom_command(
    OUTPUT "${implib}"
    COMMAND ${CMAKE_DLLTOOL} -d "${def}" -D ${name}.dll -l "${implib}"
    DEPENDS "${def}"
    COMMENT "Import library for ${name}.dll"
    VERBATIM)
  add_custom_target(implib_${name} DEPENDS "${implib}")
  add_dependencies(domvra_implibs implib_${name})

  # Objects. A module with no sources yet still gets its (empty) DLL.
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    if(NOT EXISTS "${empty}")
      file(WRITE "${empty}" "// ${name}.dll has no code of its own yet.\n")
    endif()
    set(sources "${empty}")
  endif()
  add_library(${name}_obj OBJECT ${sources})
  target_link_libraries(${name}_obj PUBLIC domvra_common)

  # The DLL.
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_obj> "${def}")
  if(NOT ARG_RC AND EXISTS "${CMAKE_SOURCE_DIR}/resources/${name}.rc")
    set(ARG_RC "${CMAKE_SOURCE_DIR}/resources/${name}.rc")
  endif()
  if(ARG_RC)
    target_sources(${name} PRIVATE "${ARG_RC}")
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY "${DOMVRA_BIN_DIR}"
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/linker"
    LINK_DEPENDS "${def}")
  target_link_libraries(${name} PRIVATE domvra_common domvra_link domvra_stackguard)
  add_dependencies(${name} domvra_implibs)
  foreach(imp ${ARG_IMPORTS})
    domvra_import_lib(lib ${imp})
    target_link_libraries(${name} PRIVATE "${lib}")
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_SYSLIBS})

  # What tests need to link the module's objects: its imports and system libraries.
  set_property(TARGET ${name}_obj PROPERTY DOMVRA_IMPORTS ${ARG_IMPORTS})
  set_property(TARGET ${name}_obj PROPERTY DOMVRA_SYSLIBS ${ARG_SYSLIBS})
  set_property(TARGET ${name}_obj PROPERTY DOMVRA_DEF "${def}")
  set_property(GLOBAL APPEND PROPERTY DOMVRA_DLLS ${name})
endfunction()

# domvra_export_checks(): for every DLL with a public header include/NAME.h, a build step
# that holds the header to the DLL's NAME.def. An export the header does not declare stops
# the build with its name; a small program takes the address of everything the header
# declares and links against the DLL's import library alone, so a declaration without an
# export fails that link with the missing name. Call it once every DLL is defined.
function(domvra_export_checks)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir "${CMAKE_BINARY_DIR}/exports")
  file(MAKE_DIRECTORY "${dir}")
  set(script "${CMAKE_SOURCE_DIR}/cmake/exportcheck.py")
  get_property(dlls GLOBAL PROPERTY DOMVRA_DLLS)
  get_target_property(defines domvra_common INTERFACE_COMPILE_DEFINITIONS)
  set(dflags)
  foreach(d ${defines})
    list(APPEND dflags "-D${d}")
  endforeach()
  add_custom_target(domvra_exports ALL)
  foreach(name ${dlls})
    set(header "${CMAKE_SOURCE_DIR}/include/${name}.h")
    if(NOT EXISTS "${header}")
      continue()
    endif()
    get_target_property(def ${name}_obj DOMVRA_DEF)
    set(pre "${dir}/${name}.i")
    set(refs "${dir}/${name}_exports.cpp")
    # The header as the compiler sees it, to tell declarations from everything else.
    add_custom_command(
      OUTPUT "${pre}"
      COMMAND ${CMAKE_CXX_COMPILER} -E -x c++ -std=gnu++20 ${dflags}
              "-I${CMAKE_SOURCE_DIR}/include" -MD -MF "${pre}.d" -MT "${pre}"
              "${header}" -o "${pre}"
      DEPENDS "${header}"
      DEPFILE "${pre}.d"
      COMMENT "Reading the declarations of ${name}.h"
      VERBATIM)
    add_custom_command(
      OUTPUT "${refs}"
      COMMAND ${Python3_EXECUTABLE} "${script}" ${name} "${def}" "${pre}" "${header}" "${refs}"
      DEPENDS "${script}" "${pre}" "${def}"
      COMMENT "Checking ${name}.def against ${name}.h"
      VERBATIM)
    add_executable(exports_${name} EXCLUDE_FROM_ALL "${refs}")
    set_target_properties(exports_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
    target_link_libraries(exports_${name} PRIVATE domvra_common domvra_link)
    domvra_link_imports(exports_${name} ${name})
    add_dependencies(domvra_exports exports_${name})
  endforeach()
endfunction()

# domvra_link_imports(TARGET dlls...): link TARGET against the import libraries of dlls.
function(domvra_link_imports target)
  add_dependencies(${target} domvra_implibs)
  foreach(imp ${ARGN})
    domvra_import_lib(lib ${imp})
    target_link_libraries(${target} PRIVATE "${lib}")
  endforeach()
endfunction()

# domvra_test(NAME SOURCES files... [OBJECTS modules...] [IMPORTS dlls...] [SYSLIBS libs...]
#             [WRAP symbols...] [OWN_MAIN])
# One GoogleTest executable, registered in CTest as the test NAME and run through Wine.
# OBJECTS links a module's objects straight into the test (with its imports and system
# libraries), so the test can replace neighbours with fakes; IMPORTS links DLLs as the
# program does. WRAP redirects the linked objects' calls of each symbol to the test's
# __wrap_<symbol> (the original stays reachable as __real_<symbol>), for calls between a
# module's own objects that a test needs to observe.
function(domvra_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;OBJECTS;IMPORTS;SYSLIBS;WRAP" ${ARGN})
  set(exe test_${name})
  set(objs)
  set(imports ${ARG_IMPORTS})
  set(syslibs ${ARG_SYSLIBS})
  foreach(mod ${ARG_OBJECTS})
    list(APPEND objs $<TARGET_OBJECTS:${mod}_obj>)
    get_property(mi TARGET ${mod}_obj PROPERTY DOMVRA_IMPORTS)
    get_property(ms TARGET ${mod}_obj PROPERTY DOMVRA_SYSLIBS)
    list(APPEND imports ${mi})
    list(APPEND syslibs ${ms})
  endforeach()
  # A module linked as objects is not also imported.
  if(ARG_OBJECTS)
    list(REMOVE_ITEM imports ${ARG_OBJECTS})
  endif()
  list(REMOVE_DUPLICATES imports)
  add_executable(${exe} ${ARG_SOURCES} ${objs})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${DOMVRA_TEST_DIR}")
  target_link_libraries(${exe} PRIVATE domvra_common domvra_link GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  domvra_link_imports(${exe} ${imports})
  if(syslibs)
    list(REMOVE_DUPLICATES syslibs)
  endif()
  target_link_libraries(${exe} PRIVATE ${syslibs})
  foreach(sym ${ARG_WRAP})
    target_link_options(${exe} PRIVATE "-Wl,--wrap=${sym}")
  endforeach()
  # The DLLs the test imports must be built before it runs.
  foreach(imp ${imports})
    if(TARGET ${imp})
      add_dependencies(${exe} ${imp})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${exe} --gtest_brief=1)
  # Every test shares the build's Wine prefix, and with it the Windows folder and its
  # "Domvra3D.ini": tests run one at a time so that one never sees another's settings.
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 RESOURCE_LOCK domvra_wine_prefix)
  # The test carries its own environment, so that ctest run by itself finds this build's
  # DLLs and prefix as scripts/test does.
  string(REPLACE "/" "\\" winbin "${DOMVRA_BIN_DIR}")
  set_property(TEST ${name} PROPERTY ENVIRONMENT
    "DOMVRA_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "DOMVRA_WINEPREFIX=${CMAKE_BINARY_DIR}/wine"
    "WINEPATH=Z:${winbin}")
endfunction()
