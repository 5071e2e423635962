/*
 * Lays out a two-page article as constants fixed at compile time: text lines become rows, rows are
 * joined into a page, and the pages are put in reading order in kArticle1Pages. The page constants
 * sit in a namespace of their own because the other article headers use the same names, kPage1 and
 * up, and would clash with them in one source file. No state is kept.
 */
#pragma once

// The editor's introduction: what the magazine is, where it comes from, and how to write for it.
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article1 {

using reader::kEmptyRow;
using reader::plainRow;

// Paragraphs are set by hand: eight spaces open one, and a single space starts each row after
// that. The row about the pentagon comes to 79 columns, so one more letter fills the 80-column
// screen row.
constexpr auto kPage1 = reader::rows(
    kEmptyRow, reader::kHeaderBlock<"intro. to nightjar", "copperlynxE">, kEmptyRow,
    plainRow("        hey there and welcome to nightjar, the spanking new e-zine for all"),
    plainRow(" you modem junkies! the net's a big cold place full of suits and lamers,"),
    plainRow(" so it was high time that people like us had a little place of our very own"),
    plainRow(" in the online world."), kEmptyRow,
    plainRow("        ok, let's get this out of the way right now: yes, nightjar is based"),
    plainRow(" on another e-mag (you know which one, everybody reads it) and no, we're not"),
    plainRow(" one bit ashamed of it. they did it first and they did it well, so we borrowed"),
    plainRow(" the recipe and tossed in a few spices of our own. if you think that is lame,"),
    plainRow(" then go write your own e-zine. see if we care. hah!"), kEmptyRow,
    plainRow("        so what will you find in here? phreaking, hacking, virii, text art and"),
    plainRow(" lots of stupid humour to glue it all together. just don't expect guides to"),
    plainRow(" crashing the pentagon, cuz you won't find any here. nightjar is all about that"),
    plainRow(" rush of sneaking in somewhere you're not supposed to be, not about being some"),
    plainRow(" k-rad elite hacker. fun first!"));

// kEditorSignature also signs articles 2 and 4, so an edit to it shows there too. The board's
// phone number is typed out again on article 2's third page, and the two copies have to be changed
// together.
constexpr auto kPage2 = reader::rows(
    kEmptyRow,
    plainRow("        got something to say? we wanna see your articles, rants, art, poems..."),
    plainRow(" upload them to my board, `the Roost` bbs, at 555-0142, or just e-mail them to"),
    plainRow(" copperlynxe@example.com. heads up: we're planning to move to another mail"),
    plainRow(" server, so that address may change; check the board for the new one. oh and"),
    plainRow(" in case you didn't notice, this is our 1st issue, so go easy on us!"), kEmptyRow,
    plainRow("        big thanx go out to everyone who helped me put this issue together, you"),
    plainRow(" know who you are. you guys rule! c-ya next time."), kEmptyRow, kEditorSignature);

}  // namespace article1

// The article's pages, first to last.
inline constexpr auto kArticle1Pages = reader::pages(article1::kPage1, article1::kPage2);

}  // namespace nightjar::content
