// Every relative link of README.md and of the pages under docs/ names a file that is there, and
// every #anchor a heading of the page it names, so moving a section or renaming a heading cannot
// leave a reader at a dead end. The checker itself is tested on small pages that show each fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/native/docs/DocLinks.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ReadmeAndPages(const fs::path& root) {
    std::vector<fs::path> pages{"README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs")) {
        if (entry.path().extension() == ".md") pages.push_back(fs::relative(entry.path(), root));
    }
    std::sort(pages.begin() + 1, pages.end());
    return pages;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(DocLinks, EveryLinkOfTheReadmeAndThePagesLeadsSomewhere) {
    const fs::path root = HC_SOURCE_DIR;
    const std::vector<fs::path> pages = ReadmeAndPages(root);
    ASSERT_GT(pages.size(), 1u) << "no pages under docs/";
    const std::vector<std::string> broken = docs_test::BrokenLinks(root, pages);
    EXPECT_TRUE(broken.empty()) << Joined(broken);
}

TEST(DocLinks, TheReadmeLinksEveryPage) {
    const fs::path root = HC_SOURCE_DIR;
    std::ifstream file(root / "README.md", std::ios::binary);
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> targets;
    for (const docs_test::Link& link : docs_test::LinksOf(readme)) {
        targets.push_back(link.target.substr(0, link.target.find('#')));
    }
    for (const fs::path& page : ReadmeAndPages(root)) {
        if (page == "README.md") continue;
        EXPECT_NE(std::find(targets.begin(), targets.end(), page.generic_string()), targets.end())
            << "README.md does not link " << page.generic_string();
    }
}

TEST(DocLinks, AHeadingGivesTheAnchorOfItsTextInLowerCaseWithoutPunctuation) {
    const struct {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"hllapi-run", "hllapi-run"},
        {"EXIT STATUS", "exit-status"},
        {"A script as a C++ program", "a-script-as-a-c-program"},
        {"Reports: what the library said, JUnit, and an HTML page",
         "reports-what-the-library-said-junit-and-an-html-page"},
        {"Polls, a program's own waits, and secrets", "polls-a-programs-own-waits-and-secrets"},
        {"1. The function table (`hllapi/`)", "1-the-function-table-hllapi"},
        {"snake_case and --options", "snake_case-and---options"},
    };
    for (const auto& c : cases) EXPECT_EQ(docs_test::Slug(c.heading), c.anchor) << c.heading;
}

TEST(DocLinks, AnchorsComeFromHeadingsOutsideCodeAndRepeatsAreNumbered) {
    const std::set<std::string> anchors = docs_test::AnchorsOf(
        "# Page\n\n## Usage\n\n```sh\n# not a heading\n```\n\n## Usage\n\n#nor this\n"
        "### `--emit cpp` ###\n");
    EXPECT_EQ(anchors, (std::set<std::string>{"page", "usage", "usage-1", "--emit-cpp"}));
}

TEST(DocLinks, LinksAreReadFromProseNotFromCode) {
    const struct {
        const char* markdown;
        std::vector<std::string> targets;
    } cases[] = {
        {"see [the suite](conformance.md) and ![a picture](shot.png)\n",
         {"conformance.md", "shot.png"}},
        {"[a heading](#exit-status), [across\nlines](other.md#options)\n",
         {"#exit-status", "other.md#options"}},
        {"`[code](not-a-link.md)` and ``[x](`nor.md`)`` but [this](yes.md)\n", {"yes.md"}},
        {"```\n[fenced](no.md)\n```\n[after](after.md)\n", {"after.md"}},
        {"a lone ` backtick, then [a link](kept.md)\n\nand `a span` [two](two.md)\n",
         {"kept.md", "two.md"}},
        {"[text] (no-link.md) and [a](with spaces.md)\n", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> targets;
        for (const docs_test::Link& link : docs_test::LinksOf(c.markdown)) {
            targets.push_back(link.target);
        }
        EXPECT_EQ(targets, c.targets) << c.markdown;
    }
    const std::vector<docs_test::Link> lines = docs_test::LinksOf("one\n\n[x](a.md)\n[y](b.md)\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[1].line, 4);
}

// A small tree of pages, each link of which is sound or broken in one way.
class BrokenLinksTest : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("doc-links-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        Write("docs/shot.png", "");
        Write("docs/other.md", "# Other\n\n## Options\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(BrokenLinksTest, EachDeadEndIsNamedWithItsLineAndWhy) {
    Write("README.md",
          "# Top\n"
          "[fine](docs/other.md) [fine](docs/other.md#options) [fine](#top)\n"
          "![fine](docs/shot.png) [fine](https://example.org/x#y) [fine](docs/)\n"
          "[missing](docs/gone.md)\n"
          "[no heading](docs/other.md#usage)\n"
          "[no heading here](#bottom)\n"
          "[not a page](docs/shot.png#top)\n"
          "[absolute](/etc/hosts)\n");
    Write("docs/page.md", "[back](../README.md#top) [up](../README.md#nowhere)\n");
    const std::vector<std::string> broken =
        docs_test::BrokenLinks(root, {"README.md", "docs/page.md"});
    EXPECT_EQ(broken, (std::vector<std::string>{
                          "README.md:4: docs/gone.md: no such file",
                          "README.md:5: docs/other.md#usage: no such heading",
                          "README.md:6: #bottom: no such heading",
                          "README.md:7: docs/shot.png#top: an anchor in a file that is not a page",
                          "README.md:8: /etc/hosts: an absolute path",
                          "docs/page.md:1: ../README.md#nowhere: no such heading",
                      }));
}

}  // namespace
