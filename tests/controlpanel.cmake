# Tests of controlpanel/. The unit tests link the application's library too,
# for blendModeNames.
quorvane_test(controlPanelUnitTests unit
  SOURCES unit/guiBaseTests.cpp unit/controlPanelTests.cpp unit/panelElementTests.cpp
  LIBS controlpanel app)
quorvane_test(controlPanelGlTests gl
  SOURCES gl/controlPanelTests.cpp
  LIBS controlpanel)
