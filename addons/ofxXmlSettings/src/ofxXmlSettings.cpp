// The XML settings store: tag paths over a TinyXML document, a load that
// only lets regular, modest files reach the parser, and a save that replaces
// the file atomically with exactly the bytes TinyXML's own file saving writes.
#include "ofxXmlSettings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ofLog.h"
#include "ofUtils.h"
#include "xmlNestingScan.h"

namespace {
constexpr std::size_t notFound = std::string::npos;
}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

ofxXmlSettings::ofxXmlSettings() : currentLevel(&document), levelDepth(0) {}

ofxXmlSettings::ofxXmlSettings(const ofxXmlSettings& other)
    : document(other.document), currentLevel(&document), levelDepth(0) {}

ofxXmlSettings& ofxXmlSettings::operator=(const ofxXmlSettings& other) {
    if (this != &other) document = other.document;
    currentLevel = TiXmlHandle(&document);
    levelDepth = 0;
    return *this;
}

bool ofxXmlSettings::refusedBeforeParsing(const std::string& bytes, int maxDepth) {
    return xmlNestingScanRefuses(bytes, maxDepth, maxAttributesPerElement);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

namespace {

// Reads the whole file into `bytes` when it is a regular file of at most
// maxBytes; false for anything else (missing, unreadable, a folder, a pipe,
// a device, too large). Opening never blocks on a pipe without a writer.
bool readSettingsFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (std::size_t)info.st_size <= maxBytes;
    std::string content;
    char chunk[16384];
    while (ok) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            content.append(chunk, (std::size_t)got);
            // The file may have grown since fstat.
            if (content.size() > maxBytes) ok = false;
        }
    }
    close(fd);
    if (ok) bytes.swap(content);
    return ok;
}

}  // namespace

namespace {

// Whether the parser read the document as UTF-8: it does after a byte-order
// mark, and after a first declaration that names UTF-8 or no encoding.
bool readAsUtf8(const TiXmlDocument& document, const std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return true;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
            std::string encoding = declaration->Encoding();
            for (char& c : encoding) c = char(std::toupper((unsigned char)c));
            return encoding.empty() || encoding == "UTF-8" || encoding == "UTF8";
        }
    }
    return false;
}

// Well-formed UTF-8: every lead byte followed by as many continuation bytes
// as it announces, no overlong forms, nothing beyond U+10FFFF.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = text[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        unsigned char second = text[i + 1];
        if ((c == 0xE0 && second < 0xA0) || (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F)) return false;
        i += length;
    }
    return true;
}

// Whether printed bytes parse again.
bool parsesAgain(std::string printed) {
    printed.append(4, '\0');
    TiXmlDocument reread;
    reread.Parse(printed.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !reread.Error();
}

}  // namespace

bool ofxXmlSettings::loadFromBytes(const std::string& bytes) {
    currentLevel = TiXmlHandle(&document);
    levelDepth = 0;
    if (bytes.size() > maxFileBytes) return false;

    // CR LF and a lone CR become LF, as TinyXML's own file loading does, so
    // a file loads here exactly as it would there.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += bytes[i];
        }
    }
    // The parser reads a C string, but a UTF-8 lead byte just before a NUL
    // makes it step over that NUL and read on. Nothing after the first NUL
    // belongs to the document, so it goes, and padding keeps a step over the
    // last NUL inside the buffer.
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    if (refusedBeforeParsing(text, maxNestingDepth)) return false;
    text.append(4, '\0');
    document.Clear();
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const bool parsed = !document.Error();
    // What was read, whole or up to a parse error, is what a later save
    // writes. TinyXML takes in some markup it cannot print back in a form
    // it reads again, so such a document is refused and nothing of it kept:
    // a save must never write a file that no later start could load. Read
    // as UTF-8, a lead byte takes the bytes after it along whatever they
    // are, so in a file that is not UTF-8 a printed quote or "<" can be
    // swallowed as soon as other content follows it.
    text.resize(text.size() - 4);
    if ((readAsUtf8(document, text) && !isValidUtf8(text)) || !parsesAgain(printDocument())) {
        document.Clear();
        return false;
    }
    return parsed;
}

bool ofxXmlSettings::loadDocument(const std::string& fileName) {
    currentLevel = TiXmlHandle(&document);
    levelDepth = 0;
    std::string bytes;
    if (!readSettingsFile(ofToDataPath(fileName), maxFileBytes, bytes)) return false;
    return loadFromBytes(bytes);
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

std::string ofxXmlSettings::printDocument() const {
    // TinyXML's file saving, aimed at memory: the same byte-order mark rule
    // and the same printer, so the bytes cannot drift from its printed form.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return std::string();
    document.SaveFile(memory);
    std::fclose(memory);
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return text;
}

namespace {

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == notFound) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == notFound ? path : path.substr(slash + 1);
}

// The path a save must replace: a symbolic link is followed (through any
// chain, dangling or not) so the link itself stays as it is. Empty when the
// chain does not end.
std::string saveTarget(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        std::vector<char> link((std::size_t)(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || (std::size_t)length >= link.size()) return std::string();
        std::string to(link.data(), (std::size_t)length);
        target = (!to.empty() && to[0] == '/') ? to : folderOf(target) + "/" + to;
    }
    return std::string();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) return false;
        done += (std::size_t)put;
    }
    return true;
}

// The mode a new file gets from fopen: 0666 less the umask. The program has
// one thread, so reading the umask by setting it back at once is safe.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes `bytes` to a new file beside `target`, flushes it to disk and
// renames it over `target`. On failure removes the new file and leaves
// `target` untouched.
bool replaceFile(const std::string& target, const std::string& bytes) {
    std::string folder = folderOf(target);
    std::string temporary = folder + "/." + nameOf(target) + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    temporary = name.data();

    struct stat old;
    mode_t mode = (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ? (old.st_mode & 0777) : newFileMode();
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself durable. Should this fail, the file is already
    // replaced whole, and a power loss can at worst bring back the old file
    // whole, so the save still counts as done.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

bool ofxXmlSettings::saveDocument(const std::string& fileName) {
    std::string target = saveTarget(ofToDataPath(fileName));
    if (target.empty() || !replaceFile(target, printDocument())) {
        ofLogf(OF_LOG_ERROR, "Could not save %s.", fileName.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Numbers by tag path
// ---------------------------------------------------------------------------

std::vector<std::string> ofxXmlSettings::splitPath(const std::string& path) {
    std::vector<std::string> components;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t colon = path.find(':', at);
        if (colon == notFound) colon = path.size();
        if (colon > at) components.push_back(path.substr(at, colon - at));
        at = path.find_first_not_of(':', colon);
        if (at == notFound) break;
    }
    return components;
}

double ofxXmlSettings::readNumber(const std::string& path, double fallback, int which) {
    std::vector<std::string> components = splitPath(path);
    if (components.empty()) return fallback;
    TiXmlElement* element = currentLevel.ChildElement(components[0], which).ToElement();
    for (std::size_t i = 1; element && i < components.size(); ++i)
        element = element->FirstChildElement(components[i]);
    if (!element || !element->FirstChild()) return fallback;
    TiXmlText* text = element->FirstChild()->ToText();
    if (!text) return fallback;
    return std::strtod(text->Value(), nullptr);
}

int ofxXmlSettings::writeNumber(const std::string& path, double value, int which) {
    std::vector<std::string> components = splitPath(path);
    if (components.empty()) return -1;
    int length = std::snprintf(nullptr, 0, "%f", value);
    std::vector<char> formatted((std::size_t)(length > 0 ? length : 0) + 1);
    std::snprintf(formatted.data(), formatted.size(), "%f", value);

    TiXmlNode* parent = currentLevel.ToNode();
    for (std::size_t i = 0; parent && i < components.size(); ++i) {
        TiXmlElement* found = i == 0 ? currentLevel.ChildElement(components[0], which).ToElement()
                                     : parent->FirstChildElement(components[i]);
        if (found) {
            if (i + 1 == components.size()) {
                found->Clear();
                found->LinkEndChild(new TiXmlText(formatted.data()));
            }
            parent = found;
            continue;
        }
        // The rest of the path does not exist yet: build it as one chain
        // after the existing children.
        TiXmlElement* top = new TiXmlElement(components[i]);
        TiXmlElement* bottom = top;
        for (std::size_t j = i + 1; j < components.size(); ++j)
            bottom = bottom->LinkEndChild(new TiXmlElement(components[j]))->ToElement();
        bottom->LinkEndChild(new TiXmlText(formatted.data()));
        parent->LinkEndChild(top);
        break;
    }

    int count = 0;
    for (TiXmlElement* e = currentLevel.FirstChildElement(components[0]).ToElement(); e;
         e = e->NextSiblingElement(components[0]))
        ++count;
    return count - 1;
}
