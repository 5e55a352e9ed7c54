# The product and its Windows-side test helpers, cross-compiled with
# mingw-w64.
enable_language(RC)

# The build's own settings and version, written into the build tree.
configure_file(res/build_settings.h.in ${CMAKE_CURRENT_BINARY_DIR}/build_settings.h @ONLY)
configure_file(res/VarnoxInstaller.exe.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/VarnoxInstaller.exe.manifest @ONLY)

# The Win32 side of the seams: the platform interfaces' implementations and
# the toolkit's windows and dialogs.
add_library(varnox_platform_win32 STATIC
  platform/win32/crypt_functions.cpp
  platform/win32/system_library.cpp
  platform/win32/win32_file_system.cpp
  platform/win32/win32_machine_facts.cpp
  platform/win32/win32_process_environment.cpp
  platform/win32/win32_process_launcher.cpp
  platform/win32/win32_registry.cpp
  platform/win32/win32_module_file.cpp
  platform/win32/win32_resource_source.cpp
  platform/win32/win32_shell.cpp
  platform/win32/win32_string_resources.cpp
  platform/win32/win32_text_codec.cpp
  platform/win32/win32_threading.cpp
  platform/win32/win32_trust_provider.cpp
  platform/win32/win32_folder_entries.cpp
  platform/win32/win32_pinned_folder.cpp
  platform/win32/win32_workspace_services.cpp
  toolkit/win32/dialog.cpp
  toolkit/win32/dpi.cpp
  toolkit/win32/window.cpp
)
target_compile_options(varnox_platform_win32 PRIVATE ${VARNOX_PRODUCT_OPTIONS})
set_target_properties(varnox_platform_win32 PROPERTIES ${VARNOX_PRODUCT_LTO})
# Only KnownDLLs are imported: the others (comctl32, crypt32, version,
# wintrust) are loaded from the system folder at run time, so that a DLL of
# the same name beside the installer is never used.
target_link_libraries(varnox_platform_win32 PUBLIC varnox_toolkit_product
  shlwapi shell32 ole32 advapi32 gdi32 user32 kernel32)

# The installer's dialogs and controls.
add_library(varnox_ui STATIC
  ui/about_dialog.cpp
  ui/accessible_control.cpp
  ui/dialog_texts.cpp
  ui/message_dialog.cpp
  ui/message_layout.cpp
  ui/picture_loader.cpp
  ui/scrolling_text.cpp
  ui/splash_dialog.cpp
  ui/static_ex.cpp
  ui/static_link.cpp
  ui/temp_folder_dialog.cpp
  ui/text_fit.cpp
  ui/win32_user_interface.cpp
)
target_include_directories(varnox_ui PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_options(varnox_ui PRIVATE ${VARNOX_PRODUCT_OPTIONS})
set_target_properties(varnox_ui PROPERTIES ${VARNOX_PRODUCT_LTO})
target_link_libraries(varnox_ui PUBLIC varnox_ui_look_product varnox_report_product varnox_platform_win32)

# The C++ runtime's error paths without exceptions: an object of the
# executable itself, so that it stands in for the library's.
add_executable(VarnoxInstaller WIN32 app/main.cpp platform/win32/cxx_runtime.cpp res/VarnoxInstaller.rc)
target_include_directories(VarnoxInstaller PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
target_compile_options(VarnoxInstaller PRIVATE ${VARNOX_PRODUCT_OPTIONS})
set_target_properties(VarnoxInstaller PROPERTIES ${VARNOX_PRODUCT_LTO})
# GCC 12 stops with an internal compiler error when it splits this program
# into partitions for link-time optimisation; one partition builds.
target_link_options(VarnoxInstaller PRIVATE -flto-partition=one -Wl,--gc-sections
  -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/VarnoxInstaller.map)
# The link-time optimisation at the level the code was compiled with.
target_link_options(VarnoxInstaller PRIVATE ${VARNOX_PRODUCT_SIZE_OPTIMISATION})
# It links with the linker's own script (as read when the build is
# configured) changed in one place: the DWARF unwind tables of the prebuilt
# start-up and library objects (i686 ones; x64 code has another kind) are
# left out. The installer never unwinds: it is built without exceptions and
# links no unwinder, so nothing reads them. The linker's script keeps them
# all, and with them every function they describe, called or not: 4.3 KB of
# the i686 stub. Those of crtbegin.o and crtend.o stay, so that the frame
# list crtbegin.o hands to a libgcc DLL, should one be loaded, stays whole.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld OUTPUT_VARIABLE linker
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${linker} --verbose OUTPUT_VARIABLE linker_script COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*\n=+\n(.*)\n=+\n.*" "\\1" linker_script "${linker_script}")
string(REGEX REPLACE "KEEP ?\\(\\*\\(\\.eh_frame\\*\\)\\)([^}]*})"
  "KEEP(*crtbegin.o(.eh_frame)) KEEP(*crtend.o(.eh_frame))\\1\n  /DISCARD/ : { *(.eh_frame*) }" installer_script "${linker_script}")
if(installer_script STREQUAL linker_script)
  message(FATAL_ERROR "The linker's script keeps no .eh_frame where expected: see cmake/Windows.cmake")
endif()
set(installer_script_file ${CMAKE_CURRENT_BINARY_DIR}/VarnoxInstaller.ld)
file(CONFIGURE OUTPUT ${installer_script_file} CONTENT "${installer_script}" @ONLY)
target_link_options(VarnoxInstaller PRIVATE -Wl,-T,${installer_script_file})
target_link_libraries(VarnoxInstaller PRIVATE varnox_app_product varnox_ui varnox_platform_win32)
# The PE time stamp is the commit's, so that the same commit builds the same
# bytes in any folder at any time: the stamp file holds it, written here and
# brought up to date by scripts/build.sh (rewritten only when it changes,
# which relinks), and the linker is run with it. For the installer and the
# Windows packer, the programs that users get.
set(source_date_stamp ${CMAKE_CURRENT_BINARY_DIR}/source_date_epoch.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR} -DOUTPUT=${source_date_stamp}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
foreach(shipped VarnoxInstaller varnox-pack)
  set_target_properties(${shipped} PROPERTIES LINK_DEPENDS ${source_date_stamp}
    CXX_LINKER_LAUNCHER "${CMAKE_CURRENT_SOURCE_DIR}/cmake/link-at-source-date.sh;${source_date_stamp}")
endforeach()
set_property(TARGET VarnoxInstaller APPEND PROPERTY LINK_DEPENDS ${installer_script_file})
set_source_files_properties(res/VarnoxInstaller.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/res/varnox.ico;${CMAKE_CURRENT_SOURCE_DIR}/res/banner-1x.vxp;${CMAKE_CURRENT_SOURCE_DIR}/res/banner-2x.vxp;${CMAKE_CURRENT_SOURCE_DIR}/res/splash-1x.vxp;${CMAKE_CURRENT_SOURCE_DIR}/res/splash-2x.vxp;${CMAKE_CURRENT_BINARY_DIR}/VarnoxInstaller.exe.manifest;${CMAKE_CURRENT_BINARY_DIR}/build_settings.h;${CMAKE_CURRENT_SOURCE_DIR}/res/string_table.h")

# Test helper: starts a program with an exact command line, waits, and
# prints its full 32-bit exit code, which a Linux exit status cannot carry.
add_executable(vxrun tests/support/vxrun.cpp)
target_include_directories(vxrun PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vxrun PRIVATE psapi)

# Test helper: prints the string table, manifest or version of an executable.
add_executable(vxres tests/support/vxres.cpp)
target_include_directories(vxres PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vxres PRIVATE version wintrust imagehlp gdi32)

# Benchmark helper: copies a folder with CopyFileW, the yardstick for
# extraction.
add_executable(vxcopy tests/support/vxcopy.cpp)
target_include_directories(vxcopy PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# Benchmark helper: the same copier as a GUI program bound to the common
# controls 6, the start-up every installer pays before it copies.
add_executable(vxguicopy WIN32 tests/support/vxguicopy.cpp tests/support/vxguicopy.rc)
target_include_directories(vxguicopy PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vxguicopy PRIVATE comctl32)
set_source_files_properties(tests/support/vxguicopy.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/vxguicopy.exe.manifest")

# Test helper: drives the installer's windows for the GUI tests.
add_executable(vxgui tests/support/vxgui.cpp)
target_include_directories(vxgui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vxgui PRIVATE oleacc oleaut32 ole32 gdi32 user32)

# Test helper: a DLL that marks every process that loads it, planted beside
# installers under system DLL names.
add_library(vxplant SHARED tests/support/vxplant.cpp)
target_include_directories(vxplant PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(vxplant PROPERTIES PREFIX "")

# Test helper: the payload program of the end-to-end tests.
add_executable(vxpayload WIN32 tests/support/vxpayload.cpp)
target_include_directories(vxpayload PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# Test helper: a stand-in .NET Framework redistributable that leaves the
# release its test asks for.
add_executable(vxredist tests/support/vxredist.cpp tests/support/vxredist.rc)
target_include_directories(vxredist PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The sample payload's program (samples/payload): a stand-in installer UI.
add_executable(QuelbySetup WIN32 samples/payload/src/quelby_setup.cpp)
target_include_directories(QuelbySetup PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(QuelbySetup PRIVATE comctl32 shell32)
# The sample payload folder, complete: its files and the program built here
# (samples/installer.json packs build/win64/sample-payload).
add_custom_command(TARGET QuelbySetup POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/samples/payload/files
          ${CMAKE_CURRENT_BINARY_DIR}/sample-payload
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:QuelbySetup> ${CMAKE_CURRENT_BINARY_DIR}/sample-payload/
  VERBATIM)
