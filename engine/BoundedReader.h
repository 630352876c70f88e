#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way an XML or JSON document from disk, a host or the network is parsed. JUCE's parsers
// recurse once per level of nesting, so a document nested thousands deep overflows the stack, the
// sooner on the small stacks hosts often load state on; and they take time out of proportion to a
// document's size for some content (below). Before a parser runs, a linear scan refuses a document
// larger than maxDocumentBytes, nested deeper than maxDocumentDepth or holding more distinct names
// than maxDocumentNames. It also refuses what JUCE reads only by recovering from an error, since
// the recovery can go on inside markup no scan can follow (and in one case loops for ever): text
// that is not well-formed UTF-8; in XML a document type, processing instructions after the root
// starts, unquoted attribute values, references other than letters, digits and '#' up to a ';',
// names of other characters than ASCII letters, digits and "_-:."; in JSON a minus sign not
// followed by a digit. Nothing JUCE writes from this program's trees is among them. Every other
// document reads exactly as JUCE reads it; a refused one reads as an unreadable file does: no
// element, or a failed result. The costliest document within the limits parses, and becomes a
// tree, in about a tenth of a second, well under half a second (bench/ReaderBench.cpp).

// Far above any real document (a preset is six levels deep). Each level costs JUCE about 320
// bytes of stack, so a whole read at this depth (parse, tree, copies, writing it back) takes
// about 40 KiB at most, far inside a small 256 KiB stack.
constexpr int maxDocumentDepth = 64;
// Far above the largest real document (a patch filling all 60 slots with every module type takes
// 34 KB as a state block, 45 KB as a preset file), and small enough to bound what JUCE reads in
// time growing with the square of the size, such as an attribute value of references.
constexpr int maxDocumentBytes = 256 * 1024;
// Distinct names of elements and attributes (XML) or of members (JSON), far above any real
// document (that preset file holds 273). JUCE keeps every name it parses in one sorted array
// shared by the whole program and moves the names after each new one, so without this a
// document's parse takes time in the square of its distinct names.
constexpr int maxDocumentNames = 2048;

// The file as juce::parseXML reads it.
std::unique_ptr<juce::XmlElement> readBoundedXml(const juce::File& file);
// The head of the file as juce::parseXML reads the document: its root element with the children up
// to and including the root's first child named `headChild`, nothing after that child. The file is
// read from disk only as far as that child ends (a first few kilobytes, for a preset's metadata),
// and only that part is scanned and parsed: what readBoundedXml refuses there, and a file larger
// than a document may be, is refused; what follows is not looked at, so a document damaged after
// its head still gives its head. Without such a child, the whole document as readBoundedXml reads
// it.
std::unique_ptr<juce::XmlElement> readBoundedXmlHead(const juce::File& file, const juce::String& headChild);
// The text as juce::parseXML reads it.
std::unique_ptr<juce::XmlElement> parseBoundedXml(const juce::String& text);
// A state block as juce::AudioProcessor::getXmlFromBinary reads it.
std::unique_ptr<juce::XmlElement> boundedXmlFromBinary(const void* data, int sizeInBytes);

// The file as juce::JSON::parse reads the text of juce::File::loadFileAsString.
juce::Result readBoundedJson(const juce::File& file, juce::var& result);
// The text as juce::JSON::parse reads it.
juce::Result parseBoundedJson(const juce::String& text, juce::var& result);
