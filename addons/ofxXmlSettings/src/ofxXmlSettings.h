// The XML settings store: one TinyXML document in memory, with numbers read
// and written by ":"-separated tag paths (SHADER_CONTRAST:val_0), loaded from
// and saved to a file below the data folder.
//
// Depends on TinyXML (document model, parser, printer) and on the framework's
// data path rule and log. Loading treats the file as outside input: only a
// regular file of modest size and nesting reaches the parser. Saving replaces
// the file atomically, so a crash or a full disk leaves the old file or the
// new one, never a torn one.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <tinyxml.h>

class ofxXmlSettings {
public:
    /// Settings files of this program are a few hundred bytes; a file above
    /// this size is not a settings file, and refusing it keeps a huge or
    /// endless file from being read into memory and handed to the parser.
    static constexpr std::size_t maxFileBytes = 1024 * 1024;

    /// Settings files nest two levels. TinyXML parses nested elements
    /// recursively and slowly, so tens of thousands of levels take seconds
    /// and more overflow the stack; deeper documents are refused before
    /// parsing.
    static constexpr int maxNestingDepth = 64;

    /// Settings elements carry no attributes. TinyXML checks each new
    /// attribute against all earlier ones of its element, so a file of
    /// tens of thousands of attributes takes many seconds to parse; more on
    /// one element are refused before parsing.
    static constexpr int maxAttributesPerElement = 64;

    TiXmlDocument document;    ///< the whole document; owned
    TiXmlHandle currentLevel;  ///< where tag paths start: the document itself
    int levelDepth = 0;        ///< levels of currentLevel below the document

    /// An empty document at level 0.
    ofxXmlSettings();
    /// A copy of the other store's document, at level 0 of the copy.
    ofxXmlSettings(const ofxXmlSettings& other);
    /// Takes a copy of the other store's document, at level 0.
    ofxXmlSettings& operator=(const ofxXmlSettings& other);

    /// Loads the file (relative names are put below "data/") and returns
    /// whether it was opened and parsed. A file that cannot be opened, or is
    /// not a regular file, or is too large or too deeply nested, leaves the
    /// document as it was; a file that is read replaces the document (an
    /// empty file or a parse error empties it or leaves what parsed, and
    /// returns false). The level returns to the document in every case.
    bool loadDocument(const std::string& fileName);

    /// Loads the document from the bytes of a file, with the same rules as
    /// loadDocument once the file has been read: too large or too deeply
    /// nested bytes are refused and leave the document as it was. Line ends
    /// CR LF and CR become LF, as TinyXML's file loading does. A document
    /// whose printed form would not parse again is refused too, and the
    /// document is left empty, so a save can never write a file that fails
    /// to load.
    bool loadFromBytes(const std::string& bytes);

    /// Writes the document to the file (relative names are put below
    /// "data/") in TinyXML's printed form, replacing the file atomically: a
    /// new file in the same folder, flushed to disk, renamed over the old
    /// one. A symbolic link at the path keeps pointing where it did and its
    /// target gets the new content. On failure logs "Could not save <name>."
    /// at error level, leaves the old file untouched and returns false.
    bool saveDocument(const std::string& fileName);

    /// The bytes saveDocument writes: TinyXML's printed form of the document
    /// (with a UTF-8 byte-order mark when the loaded file began with one).
    std::string printDocument() const;

    /// The number at the tag path (the first component's element chosen at
    /// index `which` among its same-named siblings, later ones the first of
    /// their name), converted with strtod; `fallback` when an element is
    /// missing or the element reached does not begin with text.
    double readNumber(const std::string& path, double fallback, int which = 0);

    /// Writes `value` formatted with "%f" as the only content of the element
    /// at the tag path, creating missing elements after their parent's
    /// existing children. Returns the number of elements at the top of the
    /// path named like its first component, minus 1.
    int writeNumber(const std::string& path, double value, int which = 0);

    /// The components of a tag path: the pieces between ":"s, empty ones
    /// dropped.
    static std::vector<std::string> splitPath(const std::string& path);

    /// Whether a load refuses these bytes before they reach TinyXML: they
    /// would nest elements deeper than `maxDepth` levels (the scan errs on
    /// the side of "too deep" wherever the bytes are ambiguous, never the
    /// other way), give one element more than maxAttributesPerElement
    /// attributes, or hold a declaration that TinyXML cannot print back.
    static bool refusedBeforeParsing(const std::string& bytes, int maxDepth);
};
