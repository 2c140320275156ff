# Tests of the panel's events, value lookup and settings file, on small
# containers of their own and on the application's own panel
# (testApp::buildPanel in a temporary working folder), hence the app library.
quorvane_test(settingsFileUnitTests unit
  SOURCES unit/panelEventTests.cpp unit/settingsFileTests.cpp
  LIBS controlpanel app)
