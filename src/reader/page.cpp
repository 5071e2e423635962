/*
 * Draws pages on the screen and records beside them how each row is heard. A page is drawn row by
 * row and a row run by run, each starting where the cursor was left. The overloads without speech
 * record into a local one that is dropped on return.
 */
#include "reader/page.h"

#include "reader/fragments.h"

namespace nightjar::reader {

void drawRun(console::TextScreen& screen, const TextRun& run) {
  // A run with no colour keeps the one in force, even one set on an earlier row.
  if (run.colour) screen.setColour(*run.colour);
  if (run.lineEnd) {
    screen.writeLine(run.text);
  } else {
    screen.write(run.text);
  }
}

void drawRow(console::TextScreen& screen, console::ScreenSpeech& speech, const Row& row) {
  // Comes before the runs, since the line end of the last one moves the cursor off this row.
  speech.set(screen.cursor().row, row.speech);
  for (const TextRun& run : row.view()) drawRun(screen, run);
}

void drawPage(console::TextScreen& screen, console::ScreenSpeech& speech, const Page& page,
              std::optional<Colour> startColour) {
  screen.clear();
  speech.clear();
  if (startColour) screen.setColour(*startColour);
  for (const Row& row : page.rows) drawRow(screen, speech, row);
}

void drawPage(console::TextScreen& screen, const Page& page, std::optional<Colour> startColour) {
  console::ScreenSpeech unheard;
  drawPage(screen, unheard, page, startColour);
}

void drawFadeInLead(console::TextScreen& screen, console::ScreenSpeech& speech,
                    std::string_view text) {
  drawRow(screen, speech, fadeInLead(text));
}

void drawParenNote(console::TextScreen& screen, std::string_view text) {
  console::ScreenSpeech unheard;
  drawRow(screen, unheard, parenNote(text));
}

}  // namespace nightjar::reader
