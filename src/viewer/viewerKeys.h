// The viewer's keys: one table, one row a key, read both by the key handler
// and by the list of keys that F1 shows. A new key is a new row.
#pragma once
#include <string>
#include <vector>

class testApp;

struct viewerKey {
    std::vector<int> keys;         ///< as keyDown reports them; none for a row that only explains
    const char* name;              ///< as the list of keys shows it
    const char* what;              ///< what it does
    void (testApp::*action)();     ///< null for a row that only explains
};

/// Every row, in the order the list shows them.
const std::vector<viewerKey>& viewerKeys();
/// The row whose action `key` runs; null when none.
const viewerKey* findViewerKey(int key);
/// The list of keys as lines of text, under a heading.
std::vector<std::string> keyListLines();
