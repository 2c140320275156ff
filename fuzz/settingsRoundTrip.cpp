// One pass of the settings store over a settings file's bytes; see the header.
#include "settingsRoundTrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ofxXmlSettings.h"
#include "panelApply.h"
#include "xmlDocumentDepth.h"

namespace {

const char* const settingsPaths[] = {
    "SHADER_CONTRAST:val_0",
    "SHADER_BRIGHTNESS:val_0",
    "SHADER_BLENDMIX:val_0",
    "SHADER_BLENDMODE:val_0",
};

// What reading back a written value must give: the "%f" text through strtod.
double throughText(double value) {
    char text[512];
    int length = std::snprintf(text, sizeof text, "%f", value);
    if (length < 0 || length >= (int)sizeof text) return value;  // too long to check here
    return std::strtod(text, nullptr);
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

std::string settingsRoundTrip(const std::string& bytes) {
    ofxXmlSettings store;
    store.loadFromBytes(bytes);  // a failed load still leaves a document to save
    // Whatever reached the parser must have been within the nesting limit.
    if (elementDepth(store.document) > ofxXmlSettings::maxNestingDepth)
        return "the nesting scan let a deeper document through";

    double written[4];
    for (int k = 0; k < 4; ++k) {
        double value = store.readNumber(settingsPaths[k], k + 0.5, 0);
        written[k] = (std::isnan(value) || std::fabs(value) < 1e100) ? value : k;  // keep "%f" texts short
        store.writeNumber(settingsPaths[k], written[k], 0);
    }
    std::string printed = store.printDocument();

    ofxXmlSettings again;
    if (!again.loadFromBytes(printed)) return "the printed document does not load:\n" + printed;
    for (int k = 0; k < 4; ++k) {
        double read = again.readNumber(settingsPaths[k], -1.0, 0);
        if (!same(read, throughText(written[k])))
            return std::string("value at ") + settingsPaths[k] + " did not survive:\n" + printed;
    }
    return settingsAppliedToPanel(bytes);
}
