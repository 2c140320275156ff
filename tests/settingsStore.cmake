# Tests of addons/ofxXmlSettings/: tag paths, the printed form, the atomic
# save and the refusals of the load; and the replay of the settings fuzzer's
# seed corpus and regressions through the normal build of the store.
quorvane_test(xmlSettingsUnitTests unit SOURCES unit/xmlSettingsTests.cpp LIBS ofxXmlSettings xmlDocumentDepth)

quorvane_test(xmlSettingsReplayTests unit SOURCES unit/xmlSettingsReplayTests.cpp LIBS settingsPass)
# The store's pre-scan by itself: the parser's token rules it mirrors,
# against TinyXML's own parse.
quorvane_test(xmlNestingScanUnitTests unit SOURCES unit/xmlNestingScanTests.cpp LIBS ofxXmlSettings xmlDocumentDepth)
