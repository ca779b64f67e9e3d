# Installs the browser tests' node modules (playwright-core, as the
# committed lock pins it) into WORK, a build folder, never the source
# tree; again only when the lock changed.  Chromium is Debian's: no
# browser is downloaded.
#   cmake -DSOURCE=tests/browser -DWORK=build/tests/browser -DNPM=npm -P install_modules.cmake
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${WORK})
file(SHA256 ${SOURCE}/package-lock.json wanted)
set(stamp ${WORK}/node_modules/.liaison-lock)
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
  if(installed STREQUAL wanted AND EXISTS ${WORK}/node_modules/playwright-core/package.json)
    return()
  endif()
endif()
set(ENV{PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD} 1)
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci a echoue dans ${WORK} (le registre npm est-il joignable ?)")
endif()
file(WRITE ${stamp} ${wanted})
