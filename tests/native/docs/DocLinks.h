// What the link check reads in a Markdown page: its links outside code, the anchors its headings
// give, and the links of a set of pages that lead nowhere.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace docs_test {

struct Link {
    std::string target;  // as written between the parentheses
    int line = 0;        // from 1
};

// The inline links and images of a page, in order; links inside code spans and fenced blocks
// are text, not links.
std::vector<Link> LinksOf(const std::string& markdown);

// The anchor a heading's text gives: lower case, its punctuation dropped, blanks as hyphens.
std::string Slug(const std::string& heading);

// The anchors of a page's headings; a text that comes again gets -1, -2 after it.
std::set<std::string> AnchorsOf(const std::string& markdown);

// Every link of the pages that names no file or no heading, as "page:line: target: why";
// addresses with a scheme (https:, mailto:) are not followed. Pages are named relative to root.
std::vector<std::string> BrokenLinks(const std::filesystem::path& root,
                                     const std::vector<std::filesystem::path>& pages);

}  // namespace docs_test
