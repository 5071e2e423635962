#pragma once

#include <string>
#include <string_view>

// Text as it goes into HTML or SVG markup: the page's grid and the docs' pictures both show the
// screen's glyphs (as UTF-8) between tags of their own.
namespace nightjar::console {

// Appends UTF-8 text with &, < and > escaped, which is all that text between tags needs; with
// `inAttribute`, " too, for a value between double quotes.
inline void appendEscaped(std::string& out, std::string_view utf8, bool inAttribute = false) {
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += inAttribute ? "&quot;" : "\"";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace nightjar::console
