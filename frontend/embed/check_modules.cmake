# Fails the build with a clear message when the npm packages are missing.
if(NOT EXISTS "${FRONTEND}/node_modules/.bin/vite")
  message(FATAL_ERROR "frontend/node_modules is missing or incomplete: run scripts/setup.sh (it runs npm ci in frontend/)")
endif()
