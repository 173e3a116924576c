# What `cmake --install` puts under <prefix>/share/ beside the program
# folder, so that the desktop and man know the suite:
#   applications/cairnstow.desktop       the editor's menu entry
#   icons/hicolor/<size>/apps/cairnstow.png
#                                        the suite's icon: 32x32 converted at
#                                        build time from the shipped job.ico
#                                        (icotool), 48, 64, 128 and 256 and
#                                        scalable/apps/cairnstow.svg copied
#                                        from programs/main/data/icons
#   man/man1/<program>.1                 a manual page for every installed
#                                        program, made from its --help and
#                                        --version (help2man)
# The icon and the pages are made in <build>/share/ with the programs; the
# menu entry at install time, because it names the installed cwmain.
include_guard(GLOBAL)

set(CW_SHARE_DIR ${CMAKE_BINARY_DIR}/share)
# The name of the icon in the theme: the menu entry, the job launchers of
# "Create Desktop Shortcut" and the tray's start-up entry name it (the
# programs as Core/include/Program/Product.h spells it).
set(CW_ICON_NAME cairnstow)

# The installed programs and the one line that names each in its page.
set(CW_MANUAL_PAGES
    "cwmain|the Cairnstow job editor, and the job runner under the name cwjob"
    "cwjob|run one Cairnstow backup, restore or verify job"
    "cwplansvc|the Cairnstow scheduler service"
    "cwtray|the Cairnstow status monitor in the notification area"
    "cwdiscd|the Cairnstow disc-writing service")

# cw_desktop_files(): builds the icon and the manual pages and installs them
# with the menu entry. Call once, after every program is declared.
function(cw_desktop_files)
    find_program(CW_ICOTOOL icotool)
    find_program(CW_HELP2MAN help2man)
    if(NOT CW_ICOTOOL OR NOT CW_HELP2MAN)
        message(FATAL_ERROR "icotool (icoutils) and help2man are needed for the icons and manual pages: run scripts/setup.sh")
    endif()

    # The icon: every picture of the .ico, by its size.
    set(ico ${CMAKE_SOURCE_DIR}/programs/main/data/job.ico)
    execute_process(COMMAND ${CW_ICOTOOL} -l ${ico} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "--width=[0-9]+ --height=[0-9]+" sizes "${listing}")
    set(outputs)
    foreach(size IN LISTS sizes)
        string(REGEX REPLACE "--width=([0-9]+) --height=([0-9]+)" "\\1x\\2" size "${size}")
        string(REGEX REPLACE "x.*" "" width "${size}")
        set(png ${CW_SHARE_DIR}/icons/hicolor/${size}/apps/${CW_ICON_NAME}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CW_SHARE_DIR}/icons/hicolor/${size}/apps
            COMMAND ${CW_ICOTOOL} -x --width=${width} -o ${png} ${ico}
            DEPENDS ${ico}
            COMMENT "Icon ${size} from job.ico"
            VERBATIM)
        list(APPEND outputs ${png})
    endforeach()
    # The sizes menus and docks draw beside it, and the drawing they come
    # from for any other size (programs/main/data/icons).
    foreach(size IN ITEMS 48 64 128 256)
        set(png ${CW_SHARE_DIR}/icons/hicolor/${size}x${size}/apps/${CW_ICON_NAME}.png)
        set(source ${CMAKE_SOURCE_DIR}/programs/main/data/icons/cairnstow-${size}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${png}
            DEPENDS ${source}
            COMMENT "Icon ${size}x${size}"
            VERBATIM)
        list(APPEND outputs ${png})
    endforeach()
    set(svg ${CW_SHARE_DIR}/icons/hicolor/scalable/apps/${CW_ICON_NAME}.svg)
    add_custom_command(OUTPUT ${svg}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/programs/main/data/icons/cairnstow.svg ${svg}
        DEPENDS ${CMAKE_SOURCE_DIR}/programs/main/data/icons/cairnstow.svg
        COMMENT "Scalable icon"
        VERBATIM)
    list(APPEND outputs ${svg})

    # The manual pages, from the staged programs themselves.
    foreach(entry IN LISTS CW_MANUAL_PAGES)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 program)
        list(GET entry 1 description)
        set(page ${CW_SHARE_DIR}/man/man1/${program}.1)
        set(target ${program})
        if(program STREQUAL "cwjob")
            set(target cwmain)  # the same file under a second name
        endif()
        # The sections --help does not hold (exit status, files, examples,
        # and for cwjob its own synopsis) come from docs/man/<program>.h2m.
        set(include ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CW_SHARE_DIR}/man/man1
            # Named by the program, the version being the line it prints; the
            # footer names the product and its version as short as they fit
            # beside the date at 80 columns: "Cairnstow 2.0 (2.3)" of the line
            # "--version" prints ("Cairnstow 2.0 Desktop Version (2.3)").
            COMMAND sh -c "exec \"$1\" --no-info --section=1 --name=\"$3\" --source=\"$(\"$0\" --version | sed 's/ Desktop Version / /')\" --version-string=\"$2 $(\"$0\" --version)\" --include=\"$5\" --output=\"$4\" \"$0\""
                ${CW_PROGRAM_DIR}/${program} ${CW_HELP2MAN} ${program} ${description} ${page} ${include}
            DEPENDS ${target} ${include}
            COMMENT "Manual page of ${program}"
            VERBATIM)
        list(APPEND outputs ${page})
    endforeach()
    add_custom_target(cw_desktop_files ALL DEPENDS ${outputs})

    install(DIRECTORY ${CW_SHARE_DIR}/icons ${CW_SHARE_DIR}/man DESTINATION share)
    install(CODE "set(CW_ICON_NAME ${CW_ICON_NAME})")
    install(CODE [[
        set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/cairnstow.desktop")
        message(STATUS "Installing: ${entry}")
        file(WRITE "${entry}" "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Cairnstow\n"
            "GenericName=Backup\n"
            "Comment=Make, schedule and restore backup jobs\n"
            "Exec=${CMAKE_INSTALL_PREFIX}/bin/cwmain\n"
            "Icon=${CW_ICON_NAME}\n"
            "Terminal=false\n"
            "Categories=Utility;Archiving;\n")
        # Listed in install_manifest.txt (without DESTDIR, as CMake lists files).
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/cairnstow.desktop")
    ]])
endfunction()
