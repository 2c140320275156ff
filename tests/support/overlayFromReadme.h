// The start-up overlay set up from a readme of the test's choosing, for the
// tests of its reading (no window needed) and of its drawing. Header only:
// it needs the application's library, which the support library does not
// link.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "messageOverlay.h"
#include "tempFolder.h"

/// An overlay set up from a data/readme.txt holding `content` (no file at
/// all when there is none; a folder in its place with `readmeIsAFolder`) in
/// a fresh working folder, removed afterwards; the caller's working folder
/// is restored.
inline messageOverlay overlayFrom(const std::optional<std::string>& content, bool readmeIsAFolder = false) {
    TempFolder root({}, "data");
    if (readmeIsAFolder) std::filesystem::create_directories(root.path("data/readme.txt"));
    if (content) {
        EXPECT_TRUE(writeFile(root.path("data/readme.txt"), *content));
    }
    WorkingDirectory inRoot(root.root);
    messageOverlay overlay;
    overlay.setup();
    return overlay;
}
