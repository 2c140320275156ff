// ofxControlPanel: the settings file. The values of the saved elements are
// read from it at start-up and on "restore" and written to it on "save",
// through one document that is kept between loads and saves, so anything in
// the file that the panel does not know survives every save.
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <string>

#include "ofLog.h"
#include "ofUtils.h"
#include "ofxControlPanel.h"

namespace {

constexpr const char* defaultSettingsFile = "controlPanelSettings.xml";

// The tag path of value k of an element: its XML name, then val_k.
std::string valuePath(const std::string& xmlKey, int k) { return xmlKey + ":val_" + ofToString(k); }

// A number from the file as a float. Beyond the float range the conversion
// itself would be undefined, so such numbers become the largest float of
// their sign (the element then clamps them to its range); NaN stays NaN,
// which the element refuses.
float toFloat(double number) {
    if (std::isnan(number)) return NAN;
    if (number > FLT_MAX) return FLT_MAX;
    if (number < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(number);
}

// Makes every missing folder on the way to `path`'s file, each readable by
// its owner only, as the XDG base directory rules ask of a settings folder.
// A folder that cannot be made shows as the save's own failure.
void makeFoldersFor(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

void ofxControlPanel::applySettings() {
    for (const savedValueEntry& entry : savedValues) {
        if (entry.element == nullptr) continue;
        for (int k = 0; k < entry.valueCount; ++k) {
            double fallback = entry.element->values.floatAt(static_cast<unsigned int>(k));
            entry.element->setValue(toFloat(settings.readNumber(valuePath(entry.xmlName, k), fallback, 0)), k);
        }
        entry.element->valuesRestored();
    }
}

void ofxControlPanel::loadSettings(const std::string& fileName) {
    for (const auto& element : allElements) element->loadSettings(fileName);
    settingsFileName = fileName;
    settings.loadDocument(settingsFileName);
    applySettings();
}

void ofxControlPanel::restoreSettings() {
    for (const auto& element : allElements) element->restoreSettings();
    if (settingsFileName.empty()) return;
    // Read into a fresh document: a broken file must not cost the document
    // what it held, or the next save would drop what the panel does not know.
    ofxXmlSettings reread;
    if (!reread.loadDocument(settingsFileName)) {
        ofLogf(OF_LOG_ERROR, "Could not load %s.", ofShownName(settingsFileName).c_str());
        if (settingsReport) settingsReport(ofToDataPath(settingsFileName), false, false);
        return;
    }
    settings = reread;
    applySettings();
    if (settingsReport) settingsReport(ofToDataPath(settingsFileName), false, true);
}

void ofxControlPanel::saveSettings() {
    for (const auto& element : allElements) element->saveSettings();
    for (const savedValueEntry& entry : savedValues) {
        if (entry.element == nullptr) continue;
        for (int k = 0; k < entry.valueCount; ++k)
            settings.writeNumber(valuePath(entry.xmlName, k), entry.element->values.floatAt(static_cast<unsigned int>(k)), 0);
    }
    if (settingsFileName.empty()) settingsFileName = defaultSettingsFile;
    if (createSettingsFolder) makeFoldersFor(ofToDataPath(settingsFileName));
    const bool saved = settings.saveDocument(settingsFileName);
    if (settingsReport) settingsReport(ofToDataPath(settingsFileName), true, saved);
}
