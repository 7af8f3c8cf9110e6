#pragma once
// What is read from a page's HTML before it is parsed: whether the page stays within the
// elements and words a page may have, the style sheets it links, and the page with
// hostile nesting taken out. Plain text work on the bytes as they came; no parser.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class HTMLPreScanner {
public:
    // Whether html has at most maxElements start tags and maxWords runs of text between
    // blanks, counted as the parser will make nodes of them.
    static bool withinBudget(std::string_view html, size_t maxElements, size_t maxWords);
    // The href of each <link rel=stylesheet href=...> (at most 16, in the first MiB), as
    // written.
    static std::vector<std::string> linkedStyleSheets(std::string_view html);
    // html with elements nested deeper than maxDepth removed (their content stays).
    static std::string limitNesting(std::string_view html, size_t maxDepth);
    // A style sheet with a comment left open at its end closed there, as CSS reads it: the
    // parser takes "/*" and "*/" as they stand, even in strings, so this does too.
    static std::string closeStyleComments(std::string css);
    // html with the same done inside each <style> element (one left open runs to the end).
    static std::string closeStyleElementComments(std::string_view html);
    // s with ASCII capitals made small, as HTML compares element and attribute names.
    static std::string lower(std::string s);
};
