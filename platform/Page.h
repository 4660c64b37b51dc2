// What a web-view card shows of a page: its title, its first picture and its links, as the page
// reader (PageReader.h) found them. Addresses are resolved against the page; texts are plain
// UTF-8 with entities decoded and blanks folded.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A link of a page: its address resolved against the page and its text.
struct PageLink {
    std::string url;
    std::string text;
};

struct Page {
    std::string title;           // the first <title>'s text, else the first <h1>'s; "" when neither
    std::string picture;         // the first <img src>, resolved; "" when there is none
    std::vector<PageLink> links; // the <a href> links in document order
};

} // namespace platform
