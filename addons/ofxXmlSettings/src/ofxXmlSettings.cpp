// The XML settings store: tag paths over a TinyXML document, a load that
// only lets regular, modest files reach the parser, and a save that replaces
// the file atomically with exactly the bytes TinyXML's own file saving writes.
#include "ofxXmlSettings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ofAtomicFile.h"
#include "ofLog.h"
#include "ofRegularFile.h"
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
    if (!ofReadSmallFile(ofToDataPath(fileName), maxFileBytes, bytes)) return false;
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

bool ofxXmlSettings::saveDocument(const std::string& fileName) {
    const std::string bytes = printDocument();
    std::string why;
    const bool saved = ofWriteFileAtomically(
        ofToDataPath(fileName), [&](int fd, std::string& error) { return ofWriteAll(fd, bytes.data(), bytes.size(), error); },
        why);
    if (!saved) ofLogf(OF_LOG_ERROR, "Could not save %s.", ofShownName(fileName).c_str());
    return saved;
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
