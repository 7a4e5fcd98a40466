# Install-time step: writes the desktop entry with the installed pictures
# folder as its working directory and installs it. Run from cmake_install,
# after the variables vantrel_desktop_in, vantrel_desktop_out,
# vantrel_pictures_subdir and vantrel_applications_subdir are set.
set(pictures_dir "${vantrel_pictures_subdir}")
if(NOT IS_ABSOLUTE "${pictures_dir}")
  set(pictures_dir "${CMAKE_INSTALL_PREFIX}/${pictures_dir}")
endif()
configure_file("${vantrel_desktop_in}" "${vantrel_desktop_out}" @ONLY)
set(applications_dir "${vantrel_applications_subdir}")
if(NOT IS_ABSOLUTE "${applications_dir}")
  set(applications_dir "${CMAKE_INSTALL_PREFIX}/${applications_dir}")
endif()
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${vantrel_desktop_out}")
