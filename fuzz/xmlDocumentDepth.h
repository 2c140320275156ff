// How deep a parsed TinyXML document really nests its elements: the
// measure the settings store's pre-scan is checked against.
#pragma once
#include <algorithm>

#include <tinyxml.h>

/// The deepest element level of a document (a top-level element is level
/// 1), walked without recursion so that a very deep document measures too.
inline int elementDepth(const TiXmlDocument& document) {
    int depth = 0, deepest = 0;
    const TiXmlNode* node = document.FirstChild();
    while (node) {
        if (node->ToElement()) deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node && node != &document && !node->NextSibling()) node = node->Parent(), --depth;
        node = node && node != &document ? node->NextSibling() : nullptr;
    }
    return deepest;
}
