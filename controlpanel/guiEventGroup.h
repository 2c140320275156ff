// guiEventGroup: an event raised for the events of the elements whose XML
// names it lists (one group per tab).
#pragma once
#include <string>
#include <vector>

#include "guiCallbackData.h"
#include "ofEvent.h"

struct guiEventGroup {
    std::vector<std::string> xmlNames;  ///< duplicates allowed
    std::string groupName;
    ofEvent<guiCallbackData> groupEvent;
};
