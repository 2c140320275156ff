// The framework's file helpers: reading a small regular file without
// blocking and within a byte limit (whatever sits at the path), replacing a
// file atomically (links followed as the system follows them, permissions
// kept, nothing left behind on failure, only a regular file replaced),
// making a folder with its parents, and taking a path apart.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ofAtomicFile.h"
#include "ofFolders.h"
#include "ofPathNames.h"
#include "ofRegularFile.h"
#include "tempFolder.h"

namespace {

// Follows links and returns the permission bits with set-user-ID, set-group-ID and sticky. A
// failed stat gives 0, which the tests here never expect, so a missing file fails the comparison.
mode_t modeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Replaces the file at path with bytes. The callback fills the descriptor it is handed, and its
// result and its reason decide whether the replacement goes ahead and what error holds.
bool replaceWith(const std::string& path, const std::string& bytes, std::string& error) {
    return ofWriteFileAtomically(
        path, [&](int fd, std::string& why) { return ofWriteAll(fd, bytes.data(), bytes.size(), why); }, error);
}

TEST(MakeFolders, MakesEveryMissingFolderAndSaysWhereItCouldNot) {
    const std::string root = makeTempDir();
    ASSERT_TRUE(writeFile(root + "/file", "x"));
    struct Case {
        const char* name;
        std::string path;
        int result;
        std::string failedAt;  ///< "" when it succeeds
    };
    const Case cases[] = {
        {"three new levels", root + "/a/b/c", 0, ""},
        {"all there already", root + "/a/b", 0, ""},
        {"a trailing slash", root + "/d/", 0, ""},
        {"a file in its place", root + "/file", ENOTDIR, root + "/file"},
        {"a file above it", root + "/file/sub/deeper", ENOTDIR, root + "/file/sub"},
    };
    for (const Case& c : cases) {
        std::string failedAt;
        EXPECT_EQ(ofMakeFolders(c.path, failedAt), c.result) << c.name;
        EXPECT_EQ(failedAt, c.failedAt) << c.name;
        if (c.result == 0) {
            struct stat info;
            EXPECT_TRUE(stat(c.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << c.name;
        }
    }
    EXPECT_EQ(readFile(root + "/file"), "x");
    // The same in the words both programs print.
    EXPECT_EQ(ofMakeFoldersProblem(root + "/e/f", "e/f"), "");
    EXPECT_EQ(ofMakeFoldersProblem(root + "/file", "out"), "out is not a folder");
    EXPECT_EQ(ofMakeFoldersProblem(root + "/file/sub/deeper", "out"),
              "cannot make the folder " + root + "/file/sub: Not a directory");
}

TEST(PathNames, APathIsTakenApartAtItsLastSlash) {
    struct Case {
        std::string path, folder, name, stem;
    };
    const Case cases[] = {
        {"a/b/c.png", "a/b", "c.png", "c"},
        {"/c.png", "/", "c.png", "c"},
        {"c.tar.gz", ".", "c.tar.gz", "c.tar"},
        {"data/.hidden", "data", ".hidden", ".hidden"},
        {"a/b/", "a/b", "", ""},
        {"", ".", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofFolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(ofFileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(ofFileStem(c.path), c.stem) << c.path;
    }
}

}  // namespace

// --- Reading small files -------------------------------------------------------

TEST(ReadSmallFile, onlyARegularFileWithinTheLimitIsRead) {
    TempFolder folder({"folder/"});
    ASSERT_TRUE(writeFile(folder.path("empty"), ""));
    // Nine, ten and eleven bytes lie just below, at and just above the limit of 10.
    ASSERT_TRUE(writeFile(folder.path("nine"), "123456789"));
    ASSERT_TRUE(writeFile(folder.path("ten"), "1234567890"));
    ASSERT_TRUE(writeFile(folder.path("eleven"), "12345678901"));
    // A pipe without a writer would block a plain open for ever.
    ASSERT_EQ(mkfifo(folder.path("pipe").c_str(), 0600), 0);
    // A relative target is resolved from the folder that holds the link, so this reaches the
    // ten-byte file.
    ASSERT_EQ(symlink("ten", folder.path("link").c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        // The two readers part only at the file over the limit: of its eleven bytes ofReadFileHead
        // gives the first ten and says the file is not whole, while ofReadSmallFile refuses it.
        bool read;         // by ofReadSmallFile, limit 10
        bool headRead;     // by ofReadFileHead, limit 10
        std::string head;  // what the head holds
        bool whole;
    } cases[] = {
        {"missing", folder.path("missing"), false, false, "", false},
        {"a folder", folder.path("folder"), false, false, "", false},
        {"a pipe without a writer", folder.path("pipe"), false, false, "", false},
        {"an endless device", "/dev/zero", false, false, "", false},
        {"empty", folder.path("empty"), true, true, "", true},
        {"below the limit", folder.path("nine"), true, true, "123456789", true},
        {"at the limit", folder.path("ten"), true, true, "1234567890", true},
        {"a link to a file at the limit", folder.path("link"), true, true, "1234567890", true},
        {"over the limit", folder.path("eleven"), false, true, "1234567890", false},
    };
    for (const Case& c : cases) {
        // A marker no file contains: after a failed read it must still be there, so callers keep
        // what they had.
        std::string bytes = "untouched";
        EXPECT_EQ(ofReadSmallFile(c.path, 10, bytes), c.read) << c.what;
        EXPECT_EQ(bytes, c.read ? c.head : "untouched") << c.what;
        std::string head = "untouched";
        // Starts as the opposite of the expected value, so a call that succeeds without setting it
        // is caught.
        bool whole = !c.whole;
        EXPECT_EQ(ofReadFileHead(c.path, 10, head, whole), c.headRead) << c.what;
        if (c.headRead) {
            EXPECT_EQ(head, c.head) << c.what;
            EXPECT_EQ(whole, c.whole) << c.what;
        } else {
            EXPECT_EQ(head, "untouched") << c.what;
        }
    }
}

TEST(ReadSmallFile, aHugeFileCostsNoMoreThanTheLimit) {
    // A sparse file of 1 TiB: reading it whole would take forever and all
    // memory; only the limit is read.
    TempFolder folder;
    const std::string path = folder.path("huge");
    ASSERT_TRUE(writeFile(path, "start"));
    // Extends the file to 2^40 bytes with a hole that reads as zeros. The cast comes before the
    // shift because 1 << 40 does not fit an int.
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 40), 0);
    std::string bytes;
    bool whole = true;
    ASSERT_TRUE(ofReadFileHead(path, 64 * 1024, bytes, whole));
    EXPECT_FALSE(whole);
    EXPECT_EQ(bytes.size(), 64u * 1024);
    // The capacity may exceed the 65536 bytes by 64 at most, which catches a buffer that was
    // doubled while growing or sized by the file.
    EXPECT_LE(bytes.capacity(), 64u * 1024 + 64);
    EXPECT_EQ(bytes.compare(0, 5, "start"), 0);
    EXPECT_FALSE(ofReadSmallFile(path, 1024 * 1024, bytes));
}

// --- Replacing files atomically ------------------------------------------------

TEST(WriteFileAtomically, symbolicLinksKeepPointingAndTheirTargetIsReplaced) {
    TempFolder folder({"real/"});
    ASSERT_TRUE(writeFile(folder.path("real/file"), "old"));
    ASSERT_EQ(symlink("real/file", folder.path("relative").c_str()), 0);
    // Two hops: chain leads to relative, and that to real/file.
    ASSERT_EQ(symlink(folder.path("relative").c_str(), folder.path("chain").c_str()), 0);
    // The target does not exist yet, so writing through this link has to create real/new and not a
    // file in the link's place.
    ASSERT_EQ(symlink(folder.path("real/new").c_str(), folder.path("dangling").c_str()), 0);
    struct Case {
        const char* link;
        const char* target;
    } cases[] = {{"relative", "real/file"}, {"chain", "real/file"}, {"dangling", "real/new"}};
    for (const Case& c : cases) {
        std::string error;
        // The content names the link, because relative and chain write to the same file and the
        // second write must be told from the first.
        const std::string content = std::string("through ") + c.link;
        ASSERT_TRUE(replaceWith(folder.path(c.link), content, error)) << c.link << ": " << error;
        struct stat info;
        // lstat looks at the link itself; stat would follow it and see a regular file even when
        // the link is intact.
        ASSERT_EQ(lstat(folder.path(c.link).c_str(), &info), 0) << c.link;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced: " << c.link;
        EXPECT_EQ(readFile(folder.path(c.target)), content) << c.link;
    }
    // Both folders are listed, so a leftover temporary file would show beside the links or beside
    // their targets.
    EXPECT_EQ(folderEntries(folder.root), (std::vector<std::string>{"chain", "dangling", "real", "relative"}));
    EXPECT_EQ(folderEntries(folder.path("real")), (std::vector<std::string>{"file", "new"}));

    // A chain that never ends is a failure, and nothing is left behind.
    ASSERT_EQ(symlink("loop2", folder.path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", folder.path("loop2").c_str()), 0);
    std::string error;
    EXPECT_FALSE(replaceWith(folder.path("loop1"), "x", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(folderEntries(folder.root), (std::vector<std::string>{"chain", "dangling", "loop1", "loop2", "real", "relative"}));
}

TEST(WriteFileAtomically, keepsTheOldPermissionsOrGivesANewFilesUsualOnes) {
    TempFolder folder;
    ASSERT_TRUE(writeFile(folder.path("private"), "old"));
    ASSERT_EQ(chmod(folder.path("private").c_str(), 0640), 0);
    ASSERT_TRUE(writeFile(folder.path("readOnly"), "old"));
    // A mode of 0444 keeps an ordinary user from opening the file for writing, so the replacement
    // must not depend on writing into the old file.
    ASSERT_EQ(chmod(folder.path("readOnly").c_str(), 0444), 0);
    // umask returns the mask it replaces, which is kept to be put back below.
    const mode_t mask = umask(027);
    std::string error;
    EXPECT_TRUE(replaceWith(folder.path("private"), "new", error)) << error;
    EXPECT_TRUE(replaceWith(folder.path("readOnly"), "new", error)) << error;
    EXPECT_TRUE(replaceWith(folder.path("fresh"), "new", error)) << error;
    // The mask can be read only by setting one, so this call restores the old mask and also tells
    // which was in force during the writes.
    const mode_t maskDuring = umask(mask);
    EXPECT_EQ(maskDuring, mode_t(027)) << "the umask was changed";
    EXPECT_EQ(modeOf(folder.path("private")), mode_t(0640));
    // The mask must not touch permissions that are kept: 0444 without the bits of 027 would be
    // 0440.
    EXPECT_EQ(modeOf(folder.path("readOnly")), mode_t(0444));
    // A new file gets 0666 without the bits of 027, which is 0640.
    EXPECT_EQ(modeOf(folder.path("fresh")), mode_t(0640));
    EXPECT_EQ(readFile(folder.path("readOnly")), "new");
}

TEST(WriteFileAtomically, aFailedFillKeepsTheOldFileAndLeavesNothing) {
    TempFolder folder;
    ASSERT_TRUE(writeFile(folder.path("file"), "old"));
    std::string error;
    const bool replaced = ofWriteFileAtomically(
        folder.path("file"),
        [](int fd, std::string& why) {
            // The write's own message goes to a separate string, so that why holds only the reason
            // given below.
            std::string ignored;
            // Four bytes are already written when the fill fails, so the old content survives only
            // if they went to some other file.
            ofWriteAll(fd, "half", 4, ignored);
            why = "the picture could not be encoded";
            return false;
        },
        error);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(error, "the picture could not be encoded");
    EXPECT_EQ(readFile(folder.path("file")), "old");
    // The half-written file must be gone as well.
    EXPECT_EQ(folderEntries(folder.root), std::vector<std::string>{"file"});
}

// The system's rule for links in shared folders, by the owners involved:
// only in a sticky folder that everyone may write into does it matter who
// made the link.
TEST(WriteFileAtomically, followsALinkOnlyAsTheSystemWouldForTheSameUser) {
    const uid_t me = 1000, other = 1001, folderOwner = 0;
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky shared folder (/tmp)", 01777, other, false},
        {"my own link there", 01777, me, true},
        {"the folder owner's link there", 01777, folderOwner, true},
        {"another user's link in a shared folder without the sticky bit", 0777, other, true},
        {"another user's link in a sticky folder only its group may write", 01775, other, true},
        {"another user's link in my own folder", 0755, other, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ofMayFollowLink(me, c.linkOwner, S_IFDIR | c.folderMode, folderOwner), c.followed) << c.name;
}

// The same, for real: a link another user planted in a sticky shared folder
// is refused and what it names stays as it was; anything but a regular file
// at the end is refused too. Made as root, which can give a link to
// another user (the tests run as root).
TEST(WriteFileAtomically, neverWritesThroughAPlantedLinkNorOverAPipeADeviceASocketOrAFolder) {
    ASSERT_EQ(geteuid(), 0u) << "making another user's link needs root";
    TempFolder folder({"shared/", "home/", "sub/"});
    const std::string shared = folder.path("shared"), victim = folder.path("home/thesis.txt");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(writeFile(victim, "my thesis"));
    const uid_t other = 65534;
    auto linkOf = [&](const std::string& name, const std::string& to, uid_t owner) {
        const std::string link = shared + "/" + name;
        EXPECT_EQ(symlink(to.c_str(), link.c_str()), 0) << name;
        EXPECT_EQ(lchown(link.c_str(), owner, owner), 0) << name;
        return link;
    };
    ASSERT_EQ(mkfifo(folder.path("sub/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mknod(folder.path("sub/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
    ASSERT_EQ(symlink("null", folder.path("sub/to-null").c_str()), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder.path("sub/socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listening);
    struct Case {
        const char* name;
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {"another user's link in the shared folder", linkOf("pic.png", victim, other),
         "it is a symbolic link of another user's in the shared folder " + shared + ", which is not followed"},
        {"my link to another user's link there", linkOf("mine.png", shared + "/pic.png", 0),
         "it leads to " + shared + "/pic.png, a symbolic link of another user's in the shared folder " + shared},
        {"a named pipe", folder.path("sub/pipe"), "it is a named pipe, not a file"},
        {"a device", folder.path("sub/null"), "it is a device, not a file"},
        {"a socket", socketPath, "it is a socket, not a file"},
        {"a link to a device", folder.path("sub/to-null"), "it leads to " + folder.path("sub/null") + ", a device, not a file"},
        {"a folder", folder.path("sub"), "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(replaceWith(c.path, "a picture", error)) << c.name;
        EXPECT_EQ(error.compare(0, c.says.size(), c.says), 0) << c.name << ": " << error;
    }
    EXPECT_EQ(readFile(victim), "my thesis");
    struct stat info;
    ASSERT_EQ(stat(folder.path("sub/pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(stat(folder.path("sub/null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(folderEntries(folder.path("sub")), (std::vector<std::string>{"null", "pipe", "socket", "to-null"}));
    EXPECT_EQ(folderEntries(folder.path("home")), std::vector<std::string>{"thesis.txt"});

    // The user's own link there is followed.
    std::string error;
    EXPECT_TRUE(replaceWith(linkOf("own.png", folder.path("home/own.png"), 0), "own", error)) << error;
    EXPECT_EQ(readFile(folder.path("home/own.png")), "own");
}
