# Tests of addons/ofxDirList/: the folder reader and the file list model.
quorvane_test(listingUnitTests unit SOURCES unit/dirListTests.cpp LIBS ofxDirList)
