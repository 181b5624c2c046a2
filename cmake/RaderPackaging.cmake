# Install rules and the two Debian packages (CPack, see scripts/package).
#
# rader (component "desktop"): the bundle's layout under /usr/lib/rader, so the program finds
#   data/ and its engine next to itself exactly as in a build folder:
#     /usr/lib/rader/starhost, rader-engine, static/, data/app.so, data/assets/
#     /usr/bin/rader -> ../lib/rader/starhost
#     /usr/share/applications/tavo-rader.desktop, /usr/share/icons/hicolor/*/apps/tavo-rader.png
# rader-engine (component "engine"): the server alone, run by systemd as its own user:
#     /usr/bin/rader-engine, /usr/share/rader-engine/static/
#     /lib/systemd/system/rader-engine.service, /etc/default/rader-engine
# Installing copies what was built; it never builds every test on the way.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(RADER_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(RADER_PRIVATE_DIR lib/rader)

# The unit and the options file go to the system's own places only for a /usr install (as
# the packages are made; stage it with DESTDIR); under any other prefix they stay in it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(RADER_UNIT_DIR /lib/systemd/system)
    set(RADER_DEFAULT_DIR /etc/default)
else()
    set(RADER_UNIT_DIR lib/systemd/system)
    set(RADER_DEFAULT_DIR etc/default)
endif()

if(TARGET rader-engine)
    install(TARGETS rader-engine RUNTIME DESTINATION bin COMPONENT engine)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/static/ DESTINATION share/rader-engine/static
        COMPONENT engine)
    install(FILES ${RADER_PACKAGING_DIR}/engine/rader-engine.service
        DESTINATION ${RADER_UNIT_DIR} COMPONENT engine)
    install(FILES ${RADER_PACKAGING_DIR}/engine/default DESTINATION ${RADER_DEFAULT_DIR}
        RENAME rader-engine COMPONENT engine)
    install(FILES ${CMAKE_SOURCE_DIR}/engine/README.md DESTINATION share/doc/rader-engine
        COMPONENT engine)
endif()

if(RADER_CLIENT AND TARGET rader-engine)
    install(TARGETS starhost RUNTIME DESTINATION ${RADER_PRIVATE_DIR} COMPONENT desktop)
    install(TARGETS app LIBRARY DESTINATION ${RADER_PRIVATE_DIR}/data COMPONENT desktop)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/assets/ DESTINATION ${RADER_PRIVATE_DIR}/data/assets
        COMPONENT desktop)
    # The bundled engine, which the program starts by itself.
    install(TARGETS rader-engine RUNTIME DESTINATION ${RADER_PRIVATE_DIR} COMPONENT desktop)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/static/ DESTINATION ${RADER_PRIVATE_DIR}/static
        COMPONENT desktop)
    # A relative link, so the program also runs from a throwaway root or a DESTDIR.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
    file(CREATE_LINK ../lib/rader/starhost ${CMAKE_BINARY_DIR}/packaging/rader SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/rader DESTINATION bin COMPONENT desktop)
    set(STARHOST rader)
    configure_file(${CMAKE_SOURCE_DIR}/scripts/tavo-rader.desktop
        ${CMAKE_BINARY_DIR}/packaging/tavo-rader.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/tavo-rader.desktop
        DESTINATION share/applications COMPONENT desktop)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${RADER_PACKAGING_DIR}/hicolor/${size}x${size}/tavo-rader.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
    endforeach()
endif()

# Each package carries its copyright and a Debian changelog in /usr/share/doc/<package>.
set(RADER_MAINTAINER "TAVO Rader packaging <packages@tavo.invalid>")
set(RADER_DEB_REVISION 1)
set(RADER_DEB_VERSION "${PROJECT_VERSION}-${RADER_DEB_REVISION}")
find_program(GZIP_PROGRAM gzip)
foreach(pair "desktop;rader" "engine;rader-engine")
    list(GET pair 0 component)
    list(GET pair 1 package)
    if(component STREQUAL "desktop" AND NOT (RADER_CLIENT AND TARGET rader-engine))
        continue()
    endif()
    set(PACKAGE ${package})
    set(VERSION ${RADER_DEB_VERSION})
    set(MAINTAINER ${RADER_MAINTAINER})
    set(doc ${CMAKE_BINARY_DIR}/packaging/doc/${package})
    configure_file(${RADER_PACKAGING_DIR}/changelog ${doc}/changelog.Debian @ONLY)
    # Reproducible: gzip -n leaves out the name and time of the file.
    execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${doc}/changelog.Debian)
    install(FILES ${RADER_PACKAGING_DIR}/copyright ${doc}/changelog.Debian.gz
        DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rader)
set(CPACK_PACKAGE_VENDOR TAVO)
set(CPACK_PACKAGE_CONTACT ${RADER_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The unit and /etc/default go to absolute places inside the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL engine)
if(RADER_CLIENT)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RADER_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${RADER_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME rader)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION misc)
# The program's own engine reads the Swiss Ephemeris files when they are there; the Noto
# fonts carry the Indian scripts.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "swe-basic-data, fonts-noto-core")
# Qt's platform plugins (X11, Wayland) are a package of their own on Debian.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "qt6-qpa-plugins")
# CPack indents the lines after the first (the synopsis) itself.
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "Vedic astrology for the desktop
Rader shows the Panchang, Kundli, matching, horoscopes, the world sky and
Muhurta, and connects to astrologers for consultations. It brings its own
local astrology engine, which it starts by itself.")

set(CPACK_DEBIAN_ENGINE_PACKAGE_NAME rader-engine)
set(CPACK_DEBIAN_ENGINE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_ENGINE_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_ENGINE_PACKAGE_RECOMMENDS "swe-basic-data")
set(CPACK_DEBIAN_ENGINE_PACKAGE_CONTROL_EXTRA
    ${RADER_PACKAGING_DIR}/engine/conffiles ${RADER_PACKAGING_DIR}/engine/postinst
    ${RADER_PACKAGING_DIR}/engine/prerm ${RADER_PACKAGING_DIR}/engine/postrm)
set(CPACK_DEBIAN_ENGINE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_ENGINE_DESCRIPTION "Rader astrology engine (server)
The astrology server behind Rader: Panchang, Kundli, matching, reports as
PDF, accounts, wallets and consultations, as JSON over HTTP. It runs alone
on SQLite or as one of a fleet of engines on a shared PostgreSQL database
behind a reverse proxy. A systemd unit runs it as its own system user.")

include(CPack)
