# Tests of controlpanel/.
quorvane_test(controlPanelUnitTests unit
  SOURCES unit/guiBaseTests.cpp unit/controlPanelTests.cpp
  LIBS controlpanel)
quorvane_test(controlPanelGlTests gl
  SOURCES gl/controlPanelTests.cpp
  LIBS controlpanel)
