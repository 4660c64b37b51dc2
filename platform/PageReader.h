// The page reader of the web-view cards: what a card needs of an HTML page (its title, its first
// picture, its links), read by gumbo's HTML5 parser. gumbo itself is quadratic in the depth of a
// page and in the attributes of one tag, so a page first goes through one pass that hands it
// only a bounded page: at most maxTags tags, the a's href and img's src as their only
// attributes, maxTextBytes of text, no comments, scripts or styles. Time and memory are then
// linear in the page, with a constant bound on what gumbo is given.
#pragma once

#include "platform/Page.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct PageLimits {
    size_t maxBytes = 512 * 1024;    // of the page looked at; the rest is not read
    size_t maxTags = 2000;           // start and end tags given to the parser
    size_t maxTextBytes = 64 * 1024; // text between the tags given to the parser, all told
    size_t maxUrlBytes = 4096;       // a longer href or src is left out
    size_t maxLinks = 32;
    size_t maxTextLength = 200; // bytes of a title or a link's text, cut at a character
};

// The page's title, first picture and links, addresses resolved against pageUrl (resolveUrl);
// javascript: and empty hrefs are left out, and so is an address that does not resolve.
Page readPage(std::string_view html, const std::string& pageUrl, const PageLimits& limits = {});

} // namespace platform
