// ofxControlPanel: the container's event wiring (every element event
// forwarded to the panel-wide event and to the groups of the tabs) and the
// lookup of saved values by XML name.
#include <string>

#include "guiEventGroup.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofxControlPanel.h"

// --- Connecting ---------------------------------------------------------------

void ofxControlPanel::connectEvents() {
    eventsEnabled = true;
    // Only elements present now are connected. ofAddListener drops an identical earlier
    // subscription first, so an element never reports twice to this panel.
    for (const auto& element : allElements) ofAddListener(element->elementEvent, this, &ofxControlPanel::onElementEvent);
    for (size_t j = 0; j < tabs.size(); ++j) {
        std::vector<std::string> names;
        // The names are copied, so a child added to the tab later does not join its group.
        for (const guiBaseObject* child : tabs[j]->children) names.push_back(child->xmlName);
        // eventOfTab rebuilds this exact name from the index, so both must change together; the
        // third tab gets PANEL_EVENT_2.
        const std::string groupName = "PANEL_EVENT_" + ofToString(static_cast<int>(j));
        addEventGroup(groupName, names);
        ofPrintLine("creating " + groupName);
    }
    eventsConnected = true;
}

void ofxControlPanel::enableEvents() {
    // Connecting again would append a second set of groups, because addEventGroup does not look
    // for an existing name.
    if (!eventsConnected) connectEvents();
    eventsEnabled = true;
}

// The subscriptions stay in place; onElementEvent drops what arrives meanwhile, and nothing is
// delivered later.
void ofxControlPanel::disableEvents() { eventsEnabled = false; }

ofEvent<guiCallbackData>& ofxControlPanel::addEventGroup(const std::string& groupName,
                                                         const std::vector<std::string>& xmlNames) {
    // The group lives on the heap, so the returned reference stays good when eventGroups grows and
    // moves its pointers.
    auto group = std::make_unique<guiEventGroup>();
    group->groupName = groupName;
    group->xmlNames = xmlNames;
    eventGroups.push_back(std::move(group));
    return eventGroups.back()->groupEvent;
}

// --- Delivery -----------------------------------------------------------------

void ofxControlPanel::onElementEvent(guiCallbackData& data) {
    if (!eventsEnabled) return;
    // Panel-wide listeners run first, then the groups in the order they were added, all before the
    // element's own notify returns.
    ofNotifyEvent(elementEvent, data, this);
    for (const auto& group : eventGroups)
        for (const std::string& groupMember : group->xmlNames)
            if (groupMember == data.xmlName) ofNotifyEvent(group->groupEvent, data, this);
}

ofEvent<guiCallbackData>& ofxControlPanel::eventOfGroup(const std::string& groupName) {
    // With duplicate group names the earliest added one is found.
    for (const auto& group : eventGroups)
        if (group->groupName == groupName) return group->groupEvent;
    ofLogf(OF_LOG_ERROR, "error eventGroup %s does not exist - returning the global event instead", groupName.c_str());
    // The caller still gets a usable event, but a listener added to it hears every element, not
    // one group.
    return elementEvent;
}

ofEvent<guiCallbackData>& ofxControlPanel::eventOfTab(int index) {
    // An index outside the tabs gets the panel-wide event without a log entry; a valid index whose
    // group is not yet created gets it with the error from eventOfGroup.
    if (index < 0 || index >= static_cast<int>(tabs.size())) return elementEvent;
    return eventOfGroup("PANEL_EVENT_" + ofToString(index));
}

// --- Value lookup -------------------------------------------------------------

const guiValueSet* ofxControlPanel::findValues(const std::string& xmlKey, int index) {
    for (const savedValueEntry& entry : savedValues) {
        if (entry.element == nullptr) continue;
        // An entry with valueCount 3 accepts indices 0 to 2. On a bad index the search goes on, so
        // a later entry of the same name can still match. The pointer refers to the element's own
        // values, not a copy.
        if (entry.xmlName == xmlKey && index >= 0 && index < entry.valueCount) return &entry.element->values;
    }
    ofLogf(OF_LOG_WARNING, "ofxControlPanel - parameter requested %s doesn't exist - returning 0", xmlKey.c_str());
    return nullptr;
}

int ofxControlPanel::lookupInt(const std::string& xmlKey, int index) {
    const guiValueSet* found = findValues(xmlKey, index);
    // A missing parameter and a stored 0 look the same to the caller. The cast to unsigned is
    // sound because findValues has already refused negative indices.
    return found ? static_cast<int>(found->intAt(static_cast<unsigned int>(index))) : 0;
}

float ofxControlPanel::lookupFloat(const std::string& xmlKey, int index) {
    const guiValueSet* found = findValues(xmlKey, index);
    return found ? found->floatAt(static_cast<unsigned int>(index)) : 0.0f;
}

bool ofxControlPanel::lookupBool(const std::string& xmlKey, int index) {
    const guiValueSet* found = findValues(xmlKey, index);
    return found ? found->boolAt(static_cast<unsigned int>(index)) != 0.0f : false;
}
