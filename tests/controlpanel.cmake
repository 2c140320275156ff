# Tests of controlpanel/. They link the application's library too: for
# blendModeNames, and for the application's own panel (testApp::buildPanel).
quorvane_test(controlPanelUnitTests unit
  SOURCES unit/guiBaseTests.cpp unit/controlPanelTests.cpp unit/panelElementTests.cpp
  LIBS controlpanel app)
quorvane_test(controlPanelGlTests gl PICTURES
  SOURCES gl/controlPanelTests.cpp gl/panelElementTests.cpp
  LIBS controlpanel app)
