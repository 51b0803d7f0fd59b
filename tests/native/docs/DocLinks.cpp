#include "tests/native/docs/DocLinks.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace docs_test {

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsFence(const std::string& line) {
    const std::size_t start = line.find_first_not_of(' ');
    return start != std::string::npos && start <= 3 &&
           (line.compare(start, 3, "```") == 0 || line.compare(start, 3, "~~~") == 0);
}

// The page with its fenced blocks and code spans as blanks, line ends kept, so that what is
// left is prose at the same offsets. A code span ends at the next run of as many backticks
// within its paragraph; a run without one is text.
std::string Prose(const std::string& markdown) {
    std::string text;
    bool fenced = false;
    for (const std::string& line : SplitLines(markdown)) {
        if (IsFence(line)) {
            fenced = !fenced;
            text += std::string(line.size(), ' ') + '\n';
        } else {
            text += (fenced ? std::string(line.size(), ' ') : line) + '\n';
        }
    }
    // The end of the backtick run that begins at from.
    auto runEnd = [&](std::size_t from) {
        const std::size_t end = text.find_first_not_of('`', from);
        return end == std::string::npos ? text.size() : end;
    };
    std::size_t at = 0;
    while ((at = text.find('`', at)) != std::string::npos) {
        const std::size_t open = runEnd(at);
        std::size_t paragraphEnd = text.find("\n\n", open);
        if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
        std::size_t close = open;
        while ((close = text.find('`', close)) < paragraphEnd &&
               runEnd(close) - close != open - at) {
            close = runEnd(close);
        }
        if (close >= paragraphEnd) {
            at = open;
            continue;
        }
        const std::size_t end = runEnd(close);
        for (std::size_t i = at; i < end; ++i) {
            if (text[i] != '\n') text[i] = ' ';
        }
        at = end;
    }
    return text;
}

std::string HeadingText(const std::string& line) {
    std::size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || hashes > 6 || line[hashes] != ' ') return {};
    std::string text = line.substr(hashes + 1);
    while (!text.empty() && (text.back() == '#' || text.back() == ' ')) text.pop_back();
    return text.empty() ? std::string(" ") : text;
}

}  // namespace

std::vector<Link> LinksOf(const std::string& markdown) {
    const std::string text = Prose(markdown);
    std::vector<Link> links;
    std::size_t at = 0;
    while ((at = text.find("](", at)) != std::string::npos) {
        const std::size_t start = at + 2;
        const std::size_t end = text.find_first_of(") \n", start);
        at = start;
        if (end == std::string::npos || text[end] != ')') continue;
        Link link;
        link.target = text.substr(start, end - start);
        link.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
        links.push_back(link);
    }
    return links;
}

std::string Slug(const std::string& heading) {
    std::string slug;
    for (char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80) {
            slug += static_cast<char>(std::tolower(u));
        } else if (c == ' ') {
            slug += '-';
        }
    }
    return slug;
}

std::set<std::string> AnchorsOf(const std::string& markdown) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    const std::vector<std::string> lines = SplitLines(Prose(markdown));
    const std::vector<std::string> original = SplitLines(markdown);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A heading's code spans are blanked in the prose; the anchor keeps their text.
        if (HeadingText(lines[i]).empty()) continue;
        const std::string slug = Slug(HeadingText(original[i]));
        const int count = seen[slug]++;
        anchors.insert(count == 0 ? slug : slug + "-" + std::to_string(count));
    }
    return anchors;
}

std::vector<std::string> BrokenLinks(const std::filesystem::path& root,
                                     const std::vector<std::filesystem::path>& pages) {
    std::vector<std::string> broken;
    for (const std::filesystem::path& page : pages) {
        for (const Link& link : LinksOf(ReadFile(root / page))) {
            const std::string where =
                page.generic_string() + ":" + std::to_string(link.line) + ": " + link.target + ": ";
            const std::size_t colon = link.target.find(':');
            if (colon != std::string::npos && link.target.find_first_of("/#") > colon) continue;
            const std::size_t hash = link.target.find('#');
            const std::string file = link.target.substr(0, hash);
            const std::string anchor =
                hash == std::string::npos ? "" : link.target.substr(hash + 1);
            if (link.target.empty()) {
                broken.push_back(where + "an empty link");
                continue;
            }
            if (!file.empty() && file.front() == '/') {
                broken.push_back(where + "an absolute path");
                continue;
            }
            const std::filesystem::path target =
                file.empty() ? root / page : (root / page).parent_path() / file;
            if (!std::filesystem::exists(target)) {
                broken.push_back(where + "no such file");
                continue;
            }
            if (hash == std::string::npos) continue;
            if (target.extension() != ".md" || !std::filesystem::is_regular_file(target)) {
                broken.push_back(where + "an anchor in a file that is not a page");
            } else if (AnchorsOf(ReadFile(target)).count(anchor) == 0) {
                broken.push_back(where + "no such heading");
            }
        }
    }
    return broken;
}

}  // namespace docs_test
