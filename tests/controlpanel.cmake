# Tests of controlpanel/.
quorvane_test(controlPanelUnitTests unit
  SOURCES unit/guiBaseTests.cpp unit/controlPanelTests.cpp
  LIBS controlpanel)
