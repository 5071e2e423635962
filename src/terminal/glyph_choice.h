#pragma once

#include <cstdint>

namespace nightjar::terminal {

// How the reader sends its glyphs: as the terminal's answers at start say (UTF-8, unless the
// terminal shows each byte as a glyph or draws code page 437 itself), or as the command line
// says, whatever the terminal answers (--utf8, --cp437).
enum class GlyphChoice : std::uint8_t { AsTheTerminalSays, Utf8, Cp437 };

}  // namespace nightjar::terminal
