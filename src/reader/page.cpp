/*
 * Draws pages, rows and runs on a text screen, each level handing its parts to the one below.
 * Colour carries over from run to run and row to row, so drawing order matters.
 */
#include "reader/page.h"

#include "reader/fragments.h"

namespace nightjar::reader {

void drawRun(console::TextScreen& screen, const TextRun& run) {
  // A run without a colour keeps the one set before it.
  if (run.colour) screen.setColour(*run.colour);
  if (run.lineEnd) {
    screen.writeLine(run.text);
  } else {
    screen.write(run.text);
  }
}

void drawRow(console::TextScreen& screen, const Row& row) {
  screen.setRowSpeech(row.speech);
  for (const TextRun& run : row.view()) drawRun(screen, run);
}

void drawPage(console::TextScreen& screen, const Page& page, std::optional<Colour> startColour) {
  screen.clear();
  // Set before the first row, since plain rows bring no colour.
  if (startColour) screen.setColour(*startColour);
  for (const Row& row : page.rows) drawRow(screen, row);
}

void drawFadeInLead(console::TextScreen& screen, std::string_view text) {
  drawRow(screen, fadeInLead(text));
}

void drawParenNote(console::TextScreen& screen, std::string_view text) {
  drawRow(screen, parenNote(text));
}

}  // namespace nightjar::reader
