// ofxControlPanel: the window-like container of the control panel. A
// draggable box with a title bar, minimise, "save" and "restore" buttons and
// a strip of tab boxes over the selected tab. It creates and owns every tab
// and element on it, lays out its title bar and tab strip every frame, draws
// itself clipped to its box, and turns the application's mouse callbacks
// into calls on the selected tab.
#pragma once
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "dirFileList.h"
#include "guiBaseObject.h"
#include "guiEventGroup.h"
#include "guiTypeDrawable.h"
#include "guiTypeFileLister.h"
#include "guiTypePanel.h"
#include "guiTypeSlider.h"
#include "guiTypeTextDropDown.h"
#include "ofBaseDraws.h"
#include "ofTypes.h"
#include "ofxXmlSettings.h"

/// One element whose values go to the settings file and can be looked up by
/// XML name.
struct savedValueEntry {
    guiBaseObject* element = nullptr;  ///< not owned by the entry
    std::string xmlName;
    int32_t valueCount = 1;            ///< values stored for the element
};

class ofxControlPanel : public guiBaseObject {
public:
    ofxControlPanel() = default;
    /// Destroys every tab and element the container made, then its event
    /// groups.
    ~ofxControlPanel() override;
    // Elements and the application keep pointers into the container: it
    // stays where it was made.
    ofxControlPanel(const ofxControlPanel&) = delete;
    ofxControlPanel& operator=(const ofxControlPanel&) = delete;

    std::vector<savedValueEntry> savedValues;
    std::vector<std::unique_ptr<guiBaseObject>> allElements;  ///< in creation order
    std::vector<guiTypePanel*> tabs;                          ///< also in allElements
    std::vector<ofRectangle> tabBoxes;                        ///< one clickable box per tab
    std::vector<std::unique_ptr<guiEventGroup>> eventGroups;

    ofxXmlSettings settings;      ///< the settings document, kept between loads and saves
    std::string settingsFileName; ///< as given to loadSettings; empty until then
    /// "save" first makes the settings file's missing folders, private to
    /// the user (for a file in the user's own settings folder).
    bool createSettingsFolder = false;
    /// Told after every "save" and "restore": the file's path, whether it
    /// was a save, and whether it worked (for the application to show).
    std::function<void(const std::string& path, bool saving, bool worked)> settingsReport;
    ofRectangle titleBar;
    ofRectangle minimizeButton;
    ofRectangle saveButton;
    ofRectangle restoreButton;
    bool hidden = false;       ///< nothing is drawn and the mouse is ignored
    bool minimized = false;    ///< collapsed to the title bar
    bool savePressed = false;
    bool restorePressed = false;
    int selectedTab = 0;       ///< shown, and receives the mouse
    int targetTab = 0;         ///< the tab the element factories add to
    ofPoint lastMouse;         ///< position of the previous press or drag
    bool eventsConnected = false;
    bool eventsEnabled = false;
    ofPoint dragOffset;        ///< press position minus the box's corner
    bool dragging = false;     ///< the box follows the mouse
    float headerHeight = 20;   ///< box top to hit area top; rewritten by update

    static float tabBoxHeight;
    static float tabBoxWidth;   ///< also the pitch of the tab boxes
    static float sideMargin;    ///< left inset of the tab boxes and tab content

    /// Names the container, gives it its place and size, and takes the
    /// current default colours. Called once, before anything is added.
    void setup(const std::string& panelName, float x, float y, float width, float height);
    /// Creates a tab with columnCount columns, locked or not, sized to fill
    /// the box under the header; returns it (owned by the container).
    guiTypePanel* addTab(const std::string& tabName, int columnCount, bool isLocked);
    /// Chooses the tab the factories add to (and its first column); an
    /// index out of range is ignored.
    void setTargetTab(int index);
    /// Chooses the column of the target tab (clamped by the tab).
    void setTargetColumn(int index);

    // Element factories. Each adds to the target tab's current column and
    // returns the new element (owned by the container), or null when there
    // is no target tab.

    /// A 180 x 10 slider holding value (unclamped) in min..max, typed int or
    /// float; saved under xmlKey.
    guiTypeSlider* addSliderElement(const std::string& sliderName, const std::string& xmlKey, float value,
                                    float min, float max, bool isInteger);
    /// A 180 wide drop-down of the items with selectedIndex chosen; saved
    /// under xmlKey.
    guiTypeTextDropDown* addDropDownElement(const std::string& dropDownName, const std::string& xmlKey,
                                            int selectedIndex, const std::vector<std::string>& items);
    /// A width x height box showing drawable (not owned); not saved.
    guiTypeDrawable* addDrawableElement(const std::string& drawableName, ofBaseDraws& drawable, int width,
                                        int height);
    /// A width x height list of fileList's entries (not owned); not saved.
    guiTypeFileLister* addFileListerElement(const std::string& listerName, dirFileList& fileList, int width,
                                            int height);

    // --- Settings file -------------------------------------------------------
    /// Reads the saved values from fileName (below the data folder) and
    /// remembers the name; a missing or unreadable file leaves every value
    /// as it is, silently.
    void loadSettings(const std::string& fileName) override;
    /// Reads the saved values again from the remembered file; when it
    /// cannot be read, logs "Could not load <name>." and changes nothing.
    void restoreSettings() override;
    /// Writes every saved value into the document and the document to the
    /// remembered file (controlPanelSettings.xml when none was loaded).
    void saveSettings() override;

    /// Per frame: label and bounds, title bar, buttons, header height, then
    /// every tab and its tab box.
    void update() override;
    /// Hit area headerHeight below the box top; the box holds label, hit area
    /// and spacing and is at least as wide as the title.
    void updateBounds() override;
    /// Draws box, title bar, buttons, title, then (unless minimised) the tab
    /// boxes and the selected tab clipped to the box.
    void draw();
    /// The box as it shows: folded to its title bar or whole.
    ofRectangle visibleBox() const;

    /// A press in window pixels: buttons, title-bar drag, tab boxes, then the
    /// selected tab (as a movement-relative press for buttons other than 0).
    /// True when the point lies in the (possibly collapsed) box.
    bool mousePressed(float x, float y, int button);
    /// A drag in window pixels: moves the box while it is dragged, else hands
    /// the selected tab the position (button 0) or the movement since the
    /// last mouse event (other buttons). True when in the box or dragging.
    bool mouseDragged(float x, float y, int button);
    /// Releases every tab (and through them every element) and ends a box
    /// drag and the button highlights.
    void mouseReleased();
    /// The mouse wheel at (x, y), window pixels: a file list of the selected
    /// tab under the point scrolls by rowsPerNotch rows a notch (notches > 0
    /// scroll up). True when the point lies in the (possibly collapsed) box.
    bool mouseScrolled(float x, float y, int notches);
    /// Whether the box as it shows (collapsed to its title bar or not) holds
    /// (x, y), window pixels; false while hidden.
    bool covers(float x, float y) const;
    static constexpr int rowsPerNotch = 3;
    /// How much of the title bar a drag keeps inside the window, across.
    static constexpr float keptInside = 40;

    // --- Events and value lookup ---------------------------------------------
    // The container's own elementEvent is the panel-wide event: every element
    // event the container forwards is raised there first, then on the event
    // group of each tab that lists the element's XML name.

    /// Listens to every tab and element made so far, makes one event group
    /// per tab ("PANEL_EVENT_" and the tab index) from its elements' XML
    /// names, announcing each on standard output, and enables forwarding.
    void connectEvents();
    /// Connects first when that has not happened yet; forwarding on.
    void enableEvents();
    /// Forwarding off; element events still reach their own listeners.
    void disableEvents();
    /// The container's listener on every element event: while enabled,
    /// raises the panel-wide event, then every group that lists the data's
    /// XML name, once per listing.
    void onElementEvent(guiCallbackData& data);
    /// A new group (owned) raised for the events of these XML names; its event.
    ofEvent<guiCallbackData>& addEventGroup(const std::string& groupName, const std::vector<std::string>& xmlNames);
    /// The event of the first group of that name; the panel-wide event, with
    /// an error logged, when there is none.
    ofEvent<guiCallbackData>& eventOfGroup(const std::string& groupName);
    /// The event group of tab index; the panel-wide event for no such tab.
    ofEvent<guiCallbackData>& eventOfTab(int index);

    /// Value index of the saved element registered under xmlKey: truncated
    /// toward zero, as is, or whether it is non-zero. 0 (false), with a
    /// warning logged, when no registered element has that value.
    int lookupInt(const std::string& xmlKey, int index);
    float lookupFloat(const std::string& xmlKey, int index);
    bool lookupBool(const std::string& xmlKey, int index);

    /// Shows, hides or toggles the whole container.
    void show();
    void hide();
    void toggleView();

protected:
    /// True when targetTab names an existing tab.
    bool hasTargetTab() const;

    /// The rule every element factory follows: with no valid target tab
    /// nothing is created and the result is null; otherwise a T is created,
    /// setUp(T&) runs on it, then it is registered in savedValues with its
    /// XML name and one value when saved, appended to allElements, and
    /// placed on the target tab. The container owns the result.
    template <class T, class SetUp>
    T* makeElement(bool saved, SetUp&& setUp) {
        if (!hasTargetTab()) return nullptr;
        auto element = std::make_unique<T>();
        setUp(*element);
        T* made = element.get();
        adoptElement(std::move(element), saved);
        return made;
    }

private:
    /// Sets every saved element's values from the document (each keeping its
    /// value where the document has none) and tells it they were restored.
    void applySettings();
    /// The values of the first registered element under xmlKey that has a
    /// value index; null (with the warning) when there is none.
    const guiValueSet* findValues(const std::string& xmlKey, int index);
    void adoptElement(std::unique_ptr<guiBaseObject> element, bool saved);
    bool hasTab(int index) const;
    // The steps of draw, in order.
    void drawBox();
    void drawButtons();
    void drawTitle();
    void drawTabBoxes();
    void drawSelectedTab();
    void drawButton(const ofRectangle& button, const std::string& caption, bool highlighted);
};
