# ostrivel_bundle(TARGET <app> QML_DIR <dir> [COMPANIONS <target>...])
#
# Lays out the application as the macOS bundle the installer expects:
#
#   Ostrivel.app/Contents/MacOS/<app>, and the companion programs (ostrivelctl) beside it
#   Ostrivel.app/Contents/Resources/bin/ostrivel-daemon, xray, tun2socks
#
# The installer looks for the daemon at Contents/Resources/bin relative to the executable's folder
# Contents/MacOS; the daemon starts xray and tun2socks from its own folder under exactly those
# names. They are outside programs: OSTRIVEL_XRAY and OSTRIVEL_TUN2SOCKS give their paths, found on
# PATH by default; without one the bundle is still built, and starts, but cannot connect.
#
# On macOS the build completes the bundle itself (Info.plist, the three programs, the Qt runtime by
# macdeployqt, an ad-hoc signature), `cmake --install` copies it as Ostrivel.app and `cpack` packs
# that into a drag-and-drop disk image. Elsewhere `cmake --install` lays out the same tree, so the
# layout is tested where the tests run.
set(OSTRIVEL_MACOS_MINIMUM 13.3)
set(OSTRIVEL_BUNDLE_IDENTIFIER com.ostrivel.app)

function(ostrivel_bundle)
  cmake_parse_arguments(B "" "TARGET;QML_DIR" "COMPANIONS" ${ARGN})

  find_program(OSTRIVEL_XRAY xray DOC "Xray-core, copied into the app bundle beside the daemon")
  find_program(OSTRIVEL_TUN2SOCKS tun2socks DOC "tun2socks, copied into the app bundle beside the daemon")
  # Pairs of name in the bundle and source path.
  set(programs ostrivel-daemon $<TARGET_FILE:ostrivel-daemon>)
  set(outside_files)
  foreach(name xray tun2socks)
    string(TOUPPER ${name} var)
    if(OSTRIVEL_${var})
      list(APPEND programs ${name} ${OSTRIVEL_${var}})
      list(APPEND outside_files ${OSTRIVEL_${var}})
    else()
      message(STATUS "${name} not found: the app bundle is built without it and cannot connect. "
                     "Install it (on macOS: brew install ${name}) or give its path with "
                     "-DOSTRIVEL_${var}=/path/to/${name}")
    endif()
  endforeach()

  if(APPLE)
    ostrivel_macos_bundle(${B_TARGET} "${B_QML_DIR}" "${programs}" "${outside_files}" "${B_COMPANIONS}")
  else()
    install(TARGETS ${B_TARGET} RUNTIME DESTINATION Ostrivel.app/Contents/MacOS COMPONENT bundle)
    # By file: a companion may be defined after the app.
    foreach(companion ${B_COMPANIONS})
      install(PROGRAMS $<TARGET_FILE:${companion}> DESTINATION Ostrivel.app/Contents/MacOS COMPONENT bundle)
    endforeach()
    while(programs)
      list(POP_FRONT programs name path)
      install(PROGRAMS ${path} DESTINATION Ostrivel.app/Contents/Resources/bin RENAME ${name}
              COMPONENT bundle)
    endwhile()
  endif()
endfunction()

function(ostrivel_macos_bundle app qml_dir programs outside_files companions)
  if(CMAKE_OSX_DEPLOYMENT_TARGET AND CMAKE_OSX_DEPLOYMENT_TARGET VERSION_LESS OSTRIVEL_MACOS_MINIMUM)
    message(FATAL_ERROR "The app needs macOS ${OSTRIVEL_MACOS_MINIMUM} or later: "
                        "configure with -DCMAKE_OSX_DEPLOYMENT_TARGET=${OSTRIVEL_MACOS_MINIMUM}")
  endif()

  get_target_property(OSTRIVEL_BUNDLE_EXECUTABLE ${app} OUTPUT_NAME)
  if(NOT OSTRIVEL_BUNDLE_EXECUTABLE)
    set(OSTRIVEL_BUNDLE_EXECUTABLE ${app})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/macos/Info.plist.in ${CMAKE_CURRENT_BINARY_DIR}/Info.plist @ONLY)
  set_target_properties(${app} PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_BINARY_DIR}/Info.plist)

  set(bundle $<TARGET_BUNDLE_DIR:${app}>)
  set(bundle_bin $<TARGET_BUNDLE_CONTENT_DIR:${app}>/Resources/bin)
  # Copied under the names the daemon runs them by, and signed one by one: the bundle's own
  # signature would only seal them as resources.
  set(place_programs)
  while(programs)
    list(POP_FRONT programs name path)
    list(APPEND place_programs
      COMMAND ${CMAKE_COMMAND} -E copy ${path} ${bundle_bin}/${name}
      COMMAND codesign --force --sign - ${bundle_bin}/${name})
  endwhile()
  # The companions run from Contents/MacOS on the bundle's own Qt frameworks.
  set(place_companions)
  set(companion_executables)
  foreach(companion ${companions})
    set(companion_path $<TARGET_BUNDLE_CONTENT_DIR:${app}>/MacOS/$<TARGET_FILE_NAME:${companion}>)
    list(APPEND place_companions COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${companion}> ${companion_path})
    list(APPEND companion_executables -executable=${companion_path})
  endforeach()
  find_program(MACDEPLOYQT_EXECUTABLE macdeployqt HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
  if(MACDEPLOYQT_EXECUTABLE)
    set(deploy_qt COMMAND ${MACDEPLOYQT_EXECUTABLE} ${bundle} -qmldir=${qml_dir} ${companion_executables}
                  -always-overwrite)
  else()
    message(WARNING "macdeployqt not found: the bundle uses the Qt of this machine and runs only here")
    set(deploy_qt)
  endif()

  # Everything that changes the bundle comes before its signature, so one command does it all,
  # again whenever the app, the daemon or an outside program changed.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${app}_bundle.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_bin}
    ${place_programs}
    ${place_companions}
    ${deploy_qt}
    COMMAND codesign --force --deep --sign - ${bundle}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${app} ostrivel-daemon ${companions} ${outside_files}
    COMMENT "Completing the app bundle: daemon, xray, tun2socks, companions, Qt runtime, ad-hoc signature"
    VERBATIM)
  add_custom_target(${app}_bundle ALL DEPENDS ${stamp})

  # Installed exactly as signed, under the name users see.
  install(DIRECTORY ${bundle}/ DESTINATION Ostrivel.app USE_SOURCE_PERMISSIONS COMPONENT bundle)

  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGE_NAME Ostrivel)
  set(CPACK_PACKAGE_VENDOR Ostrivel)
  set(CPACK_PACKAGE_FILE_NAME Ostrivel-${PROJECT_VERSION}-macOS)
  set(CPACK_DMG_VOLUME_NAME Ostrivel)
  # Only the bundle goes into the image, not what a dependency built alongside would install.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};bundle;/")
  include(CPack)
endfunction()
