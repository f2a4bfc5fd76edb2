# Read by CPack when it packs (CPACK_PROJECT_CONFIG_FILE): the environment variable
# ZEM_PACKAGE_MAINTAINER, when set, names the package's maintainer ("Name <address>") over the
# value configured in the build folder.
if(NOT "$ENV{ZEM_PACKAGE_MAINTAINER}" STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{ZEM_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_CONTACT "$ENV{ZEM_PACKAGE_MAINTAINER}")
endif()
