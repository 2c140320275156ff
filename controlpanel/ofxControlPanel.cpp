// ofxControlPanel: set-up, tabs, the element factory rule, per-frame layout,
// drawing and the container's part of the mouse chain.
#include "ofxControlPanel.h"

#include <algorithm>

#include "guiEventGroup.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"

float ofxControlPanel::tabBoxHeight = 10;
float ofxControlPanel::tabBoxWidth = 25;
float ofxControlPanel::sideMargin = 10;

ofxControlPanel::~ofxControlPanel() {
    // Elements go first, while the event groups still exist. From here on the raw pointers in tabs
    // and savedValues dangle, so nothing later in the destruction may follow them.
    allElements.clear();
    eventGroups.clear();
}

// --- Building -----------------------------------------------------------------

void ofxControlPanel::setup(const std::string& panelName, float x, float y, float width, float height) {
    name = panelName;
    setPosition(x, y);
    setSize(width, height);
    setShowLabel(true);
    // The container was constructed before the application chose its
    // colours; take them now.
    foregroundColor = defaultForeground;
    backgroundColor = defaultBackground;
    outlineColor = defaultOutline;
    labelColor = defaultLabel;
}

guiTypePanel* ofxControlPanel::addTab(const std::string& tabName, int columnCount, bool isLocked) {
    auto owned = std::make_unique<guiTypePanel>();
    guiTypePanel* tab = owned.get();
    tab->setupPanel(tabName, 20, 20);
    tab->setPosition(sideMargin, headerHeight);
    // Computed from the box as it is now, so setup must have run. A 400 x 300 box with margin 10
    // and header 20 gives a tab of 380 x 240.
    tab->setSize(boundsRect.width - 2 * sideMargin, boundsRect.height - 3 * headerHeight);
    if (isLocked) tab->lock();
    else tab->unlock();
    // Counting starts at 1 because the tab is expected to have its first column already:
    // columnCount 3 adds two more, 0 or 1 adds none.
    for (int i = 1; i < columnCount; ++i) tab->addColumn(30);
    tabs.push_back(tab);
    // tabs and tabBoxes share one index, and update writes tabBoxes[i] for every tab, so both
    // lists must grow together. The empty rectangle holds the place until the next update.
    tabBoxes.push_back(ofRectangle(0, 0, 0, 0));
    allElements.push_back(std::move(owned));
    return tab;
}

// selectedTab and targetTab are 0 even when there are no tabs, so this check has to come before
// either is used as an index.
bool ofxControlPanel::hasTab(int index) const { return index >= 0 && index < static_cast<int>(tabs.size()); }

bool ofxControlPanel::hasTargetTab() const { return hasTab(targetTab); }

void ofxControlPanel::setTargetTab(int index) {
    if (!hasTab(index)) return;
    targetTab = index;
    // Must follow the assignment above, because setTargetColumn acts on whichever tab targetTab
    // names.
    setTargetColumn(0);
}

void ofxControlPanel::setTargetColumn(int index) {
    if (!hasTargetTab()) return;
    tabs[static_cast<size_t>(targetTab)]->selectColumn(index);
}

// Indexes tabs with targetTab unchecked; makeElement has already refused an invalid target before
// it creates anything. The element must be fully set up by now.
void ofxControlPanel::adoptElement(std::unique_ptr<guiBaseObject> owned, bool saved) {
    guiBaseObject* element = owned.get();
    if (saved) {
        savedValueEntry entry;
        entry.element = element;
        // The name is copied, so renaming the element later does not change the key it is
        // registered under. This is why the factories set the XML name inside their set-up step.
        entry.xmlName = element->xmlName;
        entry.valueCount = 1;
        savedValues.push_back(entry);
    }
    // The move empties owned but leaves the element at the same address, so the plain pointer
    // taken at the top stays valid for savedValues and for the tab.
    allElements.push_back(std::move(owned));
    tabs[static_cast<size_t>(targetTab)]->addElement(element);
}

guiTypeSlider* ofxControlPanel::addSliderElement(const std::string& sliderName, const std::string& xmlKey,
                                                 float value, float min, float max, bool isInteger) {
    return makeElement<guiTypeSlider>(true, [&](guiTypeSlider& slider) {
        slider.setupSlider(sliderName, value, min, max);
        slider.setSize(180, 10);
        slider.setXmlName(xmlKey);
        if (isInteger) slider.setTypeInt();
        else slider.setTypeFloat();
    });
}

guiTypeTextDropDown* ofxControlPanel::addDropDownElement(const std::string& dropDownName, const std::string& xmlKey,
                                                         int selectedIndex, const std::vector<std::string>& items) {
    return makeElement<guiTypeTextDropDown>(true, [&](guiTypeTextDropDown& dropDown) {
        // Precedes setupDropDown, which replaces the height with that of one closed row; the 60
        // given here does not last.
        dropDown.setSize(180, 60);
        dropDown.setupDropDown(dropDownName, selectedIndex, items);
        // Must follow setupDropDown, which derives an XML name from the display name; the caller's
        // key takes its place here.
        dropDown.setXmlName(xmlKey);
        dropDown.setTypeInt();
    });
}

guiTypeDrawable* ofxControlPanel::addDrawableElement(const std::string& drawableName, ofBaseDraws& drawable,
                                                     int width, int height) {
    return makeElement<guiTypeDrawable>(false, [&](guiTypeDrawable& element) {
        // Only the address is handed on, so the drawable has to outlive its use by the element.
        element.setupDrawable(drawableName, &drawable, static_cast<float>(width), static_cast<float>(height));
    });
}

guiTypeFileLister* ofxControlPanel::addFileListerElement(const std::string& listerName, dirFileList& fileList,
                                                         int width, int height) {
    return makeElement<guiTypeFileLister>(false, [&](guiTypeFileLister& lister) {
        lister.setupFileLister(listerName, &fileList, static_cast<float>(width), static_cast<float>(height));
    });
}

// --- Layout -------------------------------------------------------------------

void ofxControlPanel::updateBounds() {
    if (showLabel) {
        hitRect.y = boundsRect.y + headerHeight;
        // Built from the hit area's height and not from the box's own previous height, so repeated
        // calls do not make the box grow.
        boundsRect.height = label.textHeight() + hitRect.height + labelSpacing;
        boundsRect.width = std::max(hitRect.width, label.textWidth());
    } else {
        hitRect.y = boundsRect.y;
        boundsRect.height = hitRect.height;
        boundsRect.width = hitRect.width;
    }
}

void ofxControlPanel::update() {
    float lh = label.singleLineHeight();
    // Comes first because the rectangles below are placed from the box and the label's width.
    updateLabel();

    // A line height of 14 gives 16.8 and so the minimum of 20; a line height of 25 gives 30.
    titleBar = ofRectangle(boundsRect.x, boundsRect.y, boundsRect.width, std::max(20.0f, 1.2f * lh));
    minimizeButton = ofRectangle(boundsRect.x + boundsRect.width - 24, boundsRect.y + 4, 20, 10);
    // Both buttons follow the title's width. With the box at x = 50 and a title 100 wide, "save"
    // starts at 170; if it is 40 wide, "restore" starts at 170 + 40 + 15 = 225.
    saveButton = ofRectangle(boundsRect.x + label.textWidth() + 20, boundsRect.y + 4,
                             std::max(40.0f, label.textWidthOf("save") + 8), std::max(12.0f, lh));
    restoreButton = ofRectangle(saveButton.x + saveButton.width + 15, boundsRect.y + 4,
                                std::max(60.0f, label.textWidthOf("restore") + 8), std::max(12.0f, lh));
    headerHeight = std::max(20.0f, titleBar.height);

    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i]->update();
        // With hitRect.x 10 and the default sizes, tab 2 gets its box at 10 + 10 + 2 * 25 = 70.
        // The boxes end 20 below the hit area's top, level with a tab placed under a header of 20.
        tabBoxes[i] = ofRectangle(hitRect.x + sideMargin + static_cast<float>(i) * tabBoxWidth,
                                  hitRect.y + 20 - tabBoxHeight, tabBoxWidth, tabBoxHeight);
    }
}

// --- Drawing ------------------------------------------------------------------

namespace {

void setColor(const rgbaColor& c) { ofSetColorf(c.r, c.g, c.b, c.a); }

}  // namespace

void ofxControlPanel::drawButton(const ofRectangle& button, const std::string& caption, bool highlighted) {
    // Saving the style keeps the fill and the white caption colour from leaking into whatever is
    // drawn after the button.
    ofPushStyle();
    ofFill();
    setColor(highlighted ? foregroundColor.selected : foregroundColor.currentColor());
    ofRect(button.x, button.y, button.width, button.height);
    ofSetColor(255, 255, 255, 255);
    label.renderString(caption, button.x + 3, button.y + button.height - 3);
    ofPopStyle();
}

void ofxControlPanel::draw() {
    if (hidden) return;
    ofPushStyle();
    ofEnableAlphaBlending();
    drawBox();
    drawButtons();
    drawTitle();
    if (!minimized) {
        // The tab strip and the tab are clipped to the box, from headerHeight
        // - 2 above its top to as far above its bottom.
        ofPushClip(boundsRect.x, boundsRect.y - (headerHeight - 2), boundsRect.width - sideMargin, boundsRect.height);
        drawTabBoxes();
        drawSelectedTab();
        ofPopClip();
    }
    ofPopStyle();
}

void ofxControlPanel::drawBox() {
    float h = minimized ? titleBar.height : boundsRect.height;
    ofPushMatrix();
    ofTranslate(boundsRect.x, boundsRect.y);
    ofFill();
    setColor(backgroundColor.currentColor());
    ofRect(0, 0, boundsRect.width, h);
    // No style is saved in this method: the unfilled mode and the outline colour outlast it, and
    // the first rectangle in drawButtons depends on both.
    ofNoFill();
    setColor(outlineColor.currentColor());
    ofRect(0, 0, boundsRect.width, h);
    ofLine(0, titleBar.height, boundsRect.width, titleBar.height);
    ofPopMatrix();
}

void ofxControlPanel::drawButtons() {
    // The minimise button is outlined in the colour the box's frame left.
    ofRect(minimizeButton.x, minimizeButton.y, minimizeButton.width, minimizeButton.height);
    drawButton(saveButton, "save", savePressed);
    drawButton(restoreButton, "restore", restorePressed);
}

void ofxControlPanel::drawTitle() {
    ofPushMatrix();
    ofTranslate(2, 0);
    renderLabel();
    ofPopMatrix();
}

void ofxControlPanel::drawTabBoxes() {
    for (size_t i = 0; i < tabBoxes.size(); ++i) {
        const ofRectangle& box = tabBoxes[i];
        if (static_cast<int>(i) == selectedTab) {
            ofPushStyle();
            ofFill();
            setColor(foregroundColor.selected);
            ofRect(box.x, box.y, box.width, box.height);
            ofPopStyle();
        }
        // Set again for each box and after the selected fill, so the outline lies on top of the
        // highlight.
        ofNoFill();
        setColor(outlineColor.currentColor());
        ofRect(box.x, box.y, box.width, box.height);
    }
}

void ofxControlPanel::drawSelectedTab() {
    if (!hasTab(selectedTab)) return;
    ofPushMatrix();
    // Tabs work in coordinates relative to the hit area. The mouse methods subtract the same
    // hitRect corner, so a change to this offset must be made there too.
    ofTranslate(hitRect.x, hitRect.y);
    tabs[static_cast<size_t>(selectedTab)]->render();
    ofPopMatrix();
}

// --- Mouse --------------------------------------------------------------------

ofRectangle ofxControlPanel::visibleBox() const {
    return ofRectangle(boundsRect.x, boundsRect.y, boundsRect.width, minimized ? titleBar.height : boundsRect.height);
}

bool ofxControlPanel::covers(float x, float y) const { return !hidden && insideRect(visibleBox(), x, y); }

bool ofxControlPanel::mousePressed(float x, float y, int button) {
    if (hidden) return false;
    // Taken before the minimise button can change the box, so the result describes the box as the
    // user saw it when pressing.
    bool inside = insideRect(visibleBox(), x, y);
    bool tabBoxHit = false;

    // The three buttons lie within the title bar, so they are tested before it; otherwise pressing
    // one would start a drag.
    if (insideRect(minimizeButton, x, y)) {
        minimized = !minimized;
    } else if (insideRect(saveButton, x, y)) {
        saveSettings();
        savePressed = true;
    } else if (insideRect(restoreButton, x, y)) {
        restoreSettings();
        restorePressed = true;
    } else if (insideRect(titleBar, x, y)) {
        dragging = true;
        // Remembering where the box was taken stops it from jumping to the pointer: a press at
        // (130, 58) on a box at (100, 50) keeps the offset (30, 8).
        dragOffset = ofPoint(x - boundsRect.x, y - boundsRect.y, 0);
    } else if (!minimized) {
        for (size_t i = 0; i < tabBoxes.size(); ++i) {
            if (insideRect(tabBoxes[i], x, y)) {
                selectedTab = static_cast<int>(i);
                // Keeps the press that switches tabs from also reaching the elements of the newly
                // selected tab.
                tabBoxHit = true;
                break;
            }
        }
    }

    if (!minimized && !tabBoxHit && insideRect(boundsRect, x, y) && hasTab(selectedTab))
        tabs[static_cast<size_t>(selectedTab)]->mousePress(x - hitRect.x, y - hitRect.y, button != 0);

    // The next drag with another button is measured from here: a press at x = 200 followed by a
    // drag to 206 hands the tab a movement of 6.
    lastMouse = ofPoint(x, y, 0);
    return inside;
}

bool ofxControlPanel::mouseDragged(float x, float y, int button) {
    if (hidden) return false;
    if (dragging) {
        // Beyond the left and top edges the box stops at them; towards the
        // right and the bottom a part of the title bar stays in the window,
        // so that it can always be taken and dragged back.
        // (Without a window there is no edge to keep it in.)
        float left = x - dragOffset.x, top = y - dragOffset.y;
        if (ofGetWidth() > 0) left = std::min(left, static_cast<float>(ofGetWidth()) - keptInside);
        if (ofGetHeight() > 0) top = std::min(top, static_cast<float>(ofGetHeight()) - titleBar.height);
        // The limit at 0 is applied last and so wins: in a window 30 wide the right-hand limit is
        // 30 - 40 = -10, and the box stops at 0.
        setPosition(std::max(0.0f, left), std::max(0.0f, top));
        lastMouse = ofPoint(x, y, 0);
        // Reports the drag as taken even if the pointer has run ahead of the box, for example when
        // an edge holds the box back.
        return true;
    }
    bool inside = insideRect(visibleBox(), x, y);
    // The tab gets the drag even when the pointer has left the box, so a pressed slider keeps
    // following it; elements decide from their own press state whether to react.
    if (!minimized && hasTab(selectedTab)) {
        guiTypePanel* tab = tabs[static_cast<size_t>(selectedTab)];
        if (button != 0) tab->trackPointer(x - lastMouse.x, y - lastMouse.y, false, true);
        else tab->trackPointer(x - hitRect.x, y - hitRect.y, false, false);
    }
    lastMouse = ofPoint(x, y, 0);
    return inside;
}

void ofxControlPanel::mouseReleased() {
    if (hidden) return;
    // Releases go to every tab, not just the selected one, so an element on a tab that is no
    // longer shown does not stay pressed.
    for (guiTypePanel* tab : tabs) tab->mouseRelease();
    dragging = false;
    savePressed = false;
    restorePressed = false;
}

bool ofxControlPanel::mouseScrolled(float x, float y, int notches) {
    if (hidden) return false;
    const bool inside = insideRect(visibleBox(), x, y);
    // Over a collapsed box, or one without tabs, nothing scrolls, but the wheel is still reported
    // as inside.
    if (!inside || minimized || !hasTab(selectedTab)) return inside;
    guiTypePanel* tab = tabs[static_cast<size_t>(selectedTab)];
    // The tab's elements lie in the tab's hit area, which lies in ours.
    const float tx = x - hitRect.x - tab->hitRect.x, ty = y - hitRect.y - tab->hitRect.y;
    for (guiBaseObject* child : tab->children) {
        auto* lister = dynamic_cast<guiTypeFileLister*>(child);
        // The cast gives null for other kinds of element, which are skipped. The sign flips
        // because notches count upwards: two notches up become scrollRows(-6).
        if (lister && insideRect(lister->hitRect, tx, ty)) lister->scrollRows(-notches * rowsPerNotch);
    }
    return inside;
}

void ofxControlPanel::show() { hidden = false; }
void ofxControlPanel::hide() { hidden = true; }
void ofxControlPanel::toggleView() { hidden = !hidden; }
