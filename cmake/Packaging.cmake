# What a hospital installs: both programs, the desktop entry with its icon,
# the manual pages and an example settings file, as one Debian package made
# by CPack (bash scripts/package.sh). Qt, its Chinese translations and the
# fonts come from Debian as dependencies; nothing of them is bundled.

install(TARGETS qinglan-pharmacy qinglan-sql RUNTIME DESTINATION bin)
install(FILES packaging/qinglan-pharmacy.desktop DESTINATION share/applications)
install(FILES packaging/qinglan-pharmacy.svg DESTINATION share/icons/hicolor/scalable/apps)

# Manual pages go in compressed, as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(QINGLAN_MAN_PAGES "")
foreach(page qinglan-pharmacy.1 qinglan-sql.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/packaging/man/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/${page} VERBATIM)
  list(APPEND QINGLAN_MAN_PAGES ${compressed})
endforeach()
add_custom_target(qinglan-man-pages ALL DEPENDS ${QINGLAN_MAN_PAGES})
install(FILES ${QINGLAN_MAN_PAGES} DESTINATION share/man/man1)

# The settings file holds the SQL Server password once the hospital fills it
# in: readable by root and the group qinglan only (the package's postinst
# makes the group; the pharmacists' accounts are added to it).
install(FILES packaging/pharmacy.ini DESTINATION /etc/qinglan
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE QINGLAN_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QINGLAN_DEB_ARCH)
  set(QINGLAN_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qinglan-pharmacy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "青岚")
set(CPACK_PACKAGE_CONTACT "青岚药房系统维护组 <pharmacy-it@qinglan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "青岚药房发药及管理系统 - hospital pharmacy workstation")
set(CPACK_PACKAGE_DESCRIPTION "The pharmacy workstation of the hospital information system: ward and outpatient
dispensing, returns, transfers, losses, stocktakes and the pharmacy's queries, on the
hospital's SQL Server database or an embedded database. qinglan-sql runs statements,
checks a hospital database and installs the pharmacy's stored procedures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${QINGLAN_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QINGLAN_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Shared libraries (Qt, SQLite, ICU, unixODBC, libxlsxwriter) as dpkg-shlibdeps
# finds them; Qt's Chinese for standard dialogs and a font with every Chinese
# character the screens show, which no library pulls in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-noto-cjk")
# The SQL Server driver is loaded by unixODBC at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, unixodbc")
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_BINARY_DIR}/debian/postinst COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/conffiles ${CMAKE_BINARY_DIR}/debian/conffiles COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/postinst;${CMAKE_BINARY_DIR}/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
