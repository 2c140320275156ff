// The control panel over hostile settings files; see the header.
#include "panelApply.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "ofLog.h"
#include "ofxControlPanel.h"

namespace {

// The viewer's saved controls with their ranges.
struct savedControl {
    const char* xmlName;
    float min, max;
};
const savedControl controls[] = {
    {"SHADER_CONTRAST", 0, 5},
    {"SHADER_BRIGHTNESS", -1, 1},
    {"SHADER_BLENDMIX", 0, 1},
    {"SHADER_BLENDMODE", 0, 24},
};

std::unique_ptr<ofxControlPanel> makePanel() {
    auto panel = std::make_unique<ofxControlPanel>();
    panel->setup("Quorvane", 10, 10, 570, 680);
    panel->addTab("Shader settings", 3, false);
    panel->setTargetTab(0);
    panel->addSliderElement("Contrast", "SHADER_CONTRAST", 1.0f, 0, 5, false);
    panel->addSliderElement("Brightness", "SHADER_BRIGHTNESS", 0.0f, -1, 1, false);
    panel->addSliderElement("Blend Mix", "SHADER_BLENDMIX", 1.0f, 0, 1, false);
    std::vector<std::string> modes;
    for (int i = 0; i < 25; ++i) modes.push_back("mode " + std::to_string(i));
    panel->addDropDownElement("Blendmode", "SHADER_BLENDMODE", 0, modes);
    panel->connectEvents();
    return panel;
}

// A file of this process's own, rewritten for every input; in memory where
// the system offers it, since every save flushes the file to disk.
struct scratch {
    std::string path;
    scratch() {
        path = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quorvane-settings-XXXXXX" : "/tmp/quorvane-settings-XXXXXX";
        int fd = mkstemp(&path[0]);
        if (fd >= 0) close(fd);
    }
    ~scratch() { unlink(path.c_str()); }
};

const std::string& scratchFile() {
    static const scratch file;
    return file.path;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

std::string checkValues(ofxControlPanel& panel, const char* when) {
    for (const savedControl& c : controls) {
        float v = panel.lookupFloat(c.xmlName, 0);
        if (std::isnan(v) || v < c.min || v > c.max)
            return std::string(when) + ": " + c.xmlName + " left its range: " + std::to_string(v);
    }
    return "";
}

}  // namespace

std::string settingsAppliedToPanel(const std::string& bytes) {
    const std::string& path = scratchFile();
    if (!writeFile(path, bytes)) return "";  // nothing to check without the file
    ofSetLogSink([](const std::string&) {});
    std::unique_ptr<ofxControlPanel> panel = makePanel();
    std::string problem;
    panel->loadSettings(path);
    problem = checkValues(*panel, "at start");
    if (problem.empty()) {
        panel->restoreSettings();
        problem = checkValues(*panel, "after restore");
    }
    if (problem.empty()) {
        // What the panel saves must load again and give back its values.
        panel->saveSettings();
        std::unique_ptr<ofxControlPanel> again = makePanel();
        std::vector<float> saved;
        for (const savedControl& c : controls) saved.push_back(panel->lookupFloat(c.xmlName, 0));
        ofxXmlSettings check;
        if (!check.loadDocument(path)) problem = "the saved file does not load";
        again->loadSettings(path);
        for (size_t i = 0; problem.empty() && i < saved.size(); ++i) {
            float v = again->lookupFloat(controls[i].xmlName, 0);
            if (std::fabs(v - saved[i]) > 1e-5f)
                problem = std::string("saved ") + controls[i].xmlName + " came back as " + std::to_string(v);
        }
    }
    ofSetLogSink(nullptr);
    return problem;
}
