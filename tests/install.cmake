# The install tree: cmake --install into a DESTDIR inside the build, then checked piece by
# piece; a check whose tool is not installed is skipped and says so.
set(install_tree ${CMAKE_CURRENT_BINARY_DIR}/install-tree)
set(install_check ${CMAKE_CURRENT_SOURCE_DIR}/install_tree_test.sh)
add_test(NAME InstallTree.Install
  COMMAND bash ${install_check} install ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${install_tree})
set_tests_properties(InstallTree.Install PROPERTIES FIXTURES_SETUP install_tree)
foreach(check files desktop appstream man options settings)
  add_test(NAME InstallTree.${check} COMMAND bash ${install_check} ${check} ${install_tree})
  set_tests_properties(InstallTree.${check} PROPERTIES
    FIXTURES_REQUIRED install_tree SKIP_RETURN_CODE 77)
endforeach()

# The Debian package made by CPack from this build, checked by lintian.
add_test(NAME Package.Lintian
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${CMAKE_CPACK_COMMAND}
          ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/package)
set_tests_properties(Package.Lintian PROPERTIES SKIP_RETURN_CODE 77)
