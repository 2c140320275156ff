// The application's panel over hostile settings files; see the header.
#include "panelApply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "ofLog.h"
#include "testApp.h"

namespace {

// A working folder of this process's own with an empty data/images, in
// memory where the system offers it, since every save flushes to disk.
struct scratch {
    std::string root;
    scratch() {
        root = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quorvane-fuzz-XXXXXX" : "/tmp/quorvane-fuzz-XXXXXX";
        if (!mkdtemp(&root[0])) root.clear();
        if (!root.empty()) {
            mkdir((root + "/data").c_str(), 0700);
            mkdir((root + "/data/images").c_str(), 0700);
        }
    }
    ~scratch() {
        if (root.empty()) return;
        unlink((root + "/data/controlPanelSettings.xml").c_str());
        rmdir((root + "/data/images").c_str());
        rmdir((root + "/data").c_str());
        rmdir(root.c_str());
    }
};

const std::string& scratchRoot() {
    static const scratch folder;
    return folder.root;
}

// Every saved value inside its element's range.
std::string checkValues(ofxControlPanel& panel, const char* when) {
    for (const savedValueEntry& entry : panel.savedValues) {
        const guiValueSet& values = entry.element->values;
        const float v = values.floatAt(0);
        if (std::isnan(v) || v < values.minAt(0) || v > values.maxAt(0))
            return std::string(when) + ": " + entry.xmlName + " left its range: " + std::to_string(v);
    }
    return "";
}

// The application with its panel built in the scratch folder, where the
// settings file is data/controlPanelSettings.xml.
std::unique_ptr<testApp> startedApplication() {
    auto app = std::make_unique<testApp>();
    app->buildPanel();
    return app;
}

}  // namespace

std::string settingsAppliedToPanel(const std::string& bytes) {
    const std::string& root = scratchRoot();
    char previous[4096];
    if (root.empty() || !getcwd(previous, sizeof previous) || chdir(root.c_str()) != 0) return "";
    {
        std::ofstream out("data/controlPanelSettings.xml", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ofSetLogSink([](const std::string&) {});
    std::string problem;
    {
        std::unique_ptr<testApp> app = startedApplication();
        problem = checkValues(app->controlPanel(), "at start");
        if (problem.empty()) {
            app->controlPanel().restoreSettings();
            problem = checkValues(app->controlPanel(), "after restore");
        }
        if (problem.empty()) {
            // What the panel saves must load again and give back its values.
            app->controlPanel().saveSettings();
            std::vector<float> saved;
            for (const savedValueEntry& entry : app->controlPanel().savedValues) saved.push_back(entry.element->values.floatAt(0));
            ofxXmlSettings check;
            if (!check.loadDocument("controlPanelSettings.xml")) problem = "the saved file does not load";
            std::unique_ptr<testApp> again = startedApplication();
            for (size_t i = 0; problem.empty() && i < saved.size(); ++i) {
                const float v = again->controlPanel().savedValues[i].element->values.floatAt(0);
                if (std::fabs(v - saved[i]) > 1e-5f)
                    problem = "saved " + again->controlPanel().savedValues[i].xmlName + " came back as " + std::to_string(v);
            }
        }
    }
    ofSetLogSink(nullptr);
    if (chdir(previous) != 0) return "cannot return to the working folder";
    return problem;
}
