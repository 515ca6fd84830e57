# The Windows packages, built with the program: brellix-<version>-win64.zip (the
# program, its help files beside it and a short readme: a portable copy) and
# brellix-<version>-win64-setup.exe, a per-user NSIS installer that needs no
# administrator rights (cmake/windows/brellix.nsi). Both hold the program
# stripped of its debugging information; bin/brellix.exe keeps it.
option(BRELLIX_WINDOWS_PACKAGES "Build the zip and the installer with the Windows program (needs makensis)" ON)
if(NOT BRELLIX_WINDOWS_PACKAGES)
  return()
endif()
find_program(BRELLIX_MAKENSIS makensis)
if(NOT BRELLIX_MAKENSIS)
  message(FATAL_ERROR "makensis not found: scripts/setup.sh --windows installs it (Debian's nsis), "
                      "or -DBRELLIX_WINDOWS_PACKAGES=OFF builds the program alone")
endif()
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip for the Windows program (the toolchain file names the compilers)")
endif()

set(BRELLIX_PACKAGE_STEM brellix-${PROJECT_VERSION}-win64)
set(BRELLIX_ZIP ${CMAKE_BINARY_DIR}/${BRELLIX_PACKAGE_STEM}.zip)
set(BRELLIX_INSTALLER ${CMAKE_BINARY_DIR}/${BRELLIX_PACKAGE_STEM}-setup.exe)
set(stage ${CMAKE_BINARY_DIR}/package)
set(portable ${stage}/${BRELLIX_PACKAGE_STEM})
# The zip's folder as it is packed, for the tests.
set(BRELLIX_PORTABLE_FOLDER ${portable})
set(nsi ${CMAKE_CURRENT_LIST_DIR}/brellix.nsi)
# The help files as they lie beside the program.
set(help ${BRELLIX_PROGRAM_DIR}/wendix.hlp ${BRELLIX_PROGRAM_DIR}/wendix.en.hlp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/readme.txt ${stage}/readme.txt @ONLY NEWLINE_STYLE CRLF)

add_custom_command(
  OUTPUT ${BRELLIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${portable}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${portable}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${portable}/brellix.exe $<TARGET_FILE:brellix>
  COMMAND ${CMAKE_COMMAND} -E copy ${help} ${stage}/readme.txt ${portable}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${BRELLIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${BRELLIX_ZIP} --format=zip ${BRELLIX_PACKAGE_STEM}
  WORKING_DIRECTORY ${stage}
  DEPENDS brellix help_file ${help} ${stage}/readme.txt
  COMMENT "Packing ${BRELLIX_PACKAGE_STEM}.zip"
  VERBATIM)

# The installer takes the stripped program and the help files from the zip's folder.
add_custom_command(
  OUTPUT ${BRELLIX_INSTALLER}
  COMMAND ${BRELLIX_MAKENSIS} -V2 -NOCD -DVERSION=${PROJECT_VERSION} -DPROGRAM=${portable}/brellix.exe
          -DHELP_FOLDER=${portable} -DICON=${BRELLIX_PROGRAM_ICON} -DOUTFILE=${BRELLIX_INSTALLER} ${nsi}
  DEPENDS ${BRELLIX_ZIP} ${nsi} program_icon ${BRELLIX_PROGRAM_ICON}
  COMMENT "Building the installer ${BRELLIX_PACKAGE_STEM}-setup.exe"
  VERBATIM)

add_custom_target(windows_packages ALL DEPENDS ${BRELLIX_ZIP} ${BRELLIX_INSTALLER})
