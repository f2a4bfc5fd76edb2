# Build-time settings handed to the code as compile definitions.
add_library(zem_settings INTERFACE)
target_compile_definitions(zem_settings INTERFACE
  ZEM_VERSION="${PROJECT_VERSION}"
  ZEM_SERVICE_DOMAIN="${ZEM_SERVICE_DOMAIN}")
